// The Live Client's all-game-data reader and the active game taken from it.

#include "fuzz.h"
#include "live_client/live_client.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const auto game = live_client::parse_all_game_data(fuzz::as_text(data, size))) {
    live_client::active_game_from(*game);
  }
  return 0;
}
