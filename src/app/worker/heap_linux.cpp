/*
 * Hands free heap memory back to the system through glibc's malloc_trim.
 */
#include <malloc.h>

#include "app/worker/ocr_on_demand.h"

namespace app {

void return_free_heap_memory() { malloc_trim(0); }

}  // namespace app
