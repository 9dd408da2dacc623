// A scene file ({"objects": [...]}) loaded by name and built, as a scene change does.
#include <string>
#include <vector>

#include "app/game_session.h"
#include "fuzz_support.h"
#include "platform/core/assets.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({"scenes"}, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& assets = fuzz::AssetOverlay();
  GameSession* session = fuzz::Session();
  fuzz::WriteFile(assets / "scenes" / "FuzzInput.json", data, size);
  // Every input reuses the name FuzzInput, so a cached template from the previous input would
  // otherwise be built in place of the new bytes.
  Assets::ClearCache();
  std::string error;
  if (const Template* scene = Assets::LoadScene("FuzzInput", error)) {
    // Held as Ref because a root may be destroyed during the steps below; the test before Destroy
    // then skips it.
    std::vector<Ref<GameObject>> roots;
    for (GameObject* o : InstantiateScene(*scene))
      roots.emplace_back(o);
    for (int i = 0; i < 3; ++i)
      session->Step();
    for (auto& o : roots)
      if (o) Destroy(o.get());
    // One more step lets the requested destruction run before the next input.
    session->Step();
  }
  return 0;
}
