// A template file: loaded by name as any template is, then built into the world and stepped,
// so a template that loads but cannot live in the world is found too.
#include <string>

#include "app/game_session.h"
#include "fuzz_support.h"
#include "platform/core/assets.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartGame({"templates"}, false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& assets = fuzz::AssetOverlay();
  GameSession* session = fuzz::Session();
  fuzz::WriteFile(assets / "templates" / "FuzzInput.json", data, size);
  Assets::ClearCache();
  std::string error;
  if (const Template* t = Assets::TryLoadTemplate("FuzzInput", error)) {
    // A weak reference: the template's own components may destroy it meanwhile.
    Ref<GameObject> root = InstantiateTemplate(*t, nullptr);
    for (int i = 0; i < 5; ++i)
      session->Step();
    if (root) Destroy(root.get());
    session->Step();
  }
  return 0;
}
