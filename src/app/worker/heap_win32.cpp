/*
 * Asks the C runtime to release unused heap memory.
 */
#include <malloc.h>

#include "app/worker/ocr_on_demand.h"

namespace app {

void return_free_heap_memory() { _heapmin(); }

}  // namespace app
