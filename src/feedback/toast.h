#pragma once
// Toast: short messages shown one at a time over the screen ("GRENADE  LOST", "Not enough coins,
// please buy more.").
//
//   Toast::instance->ShowMessage("GRENADE  LOST", 1, 100);
//
// Messages queue first in, first out. Showing one sets the message label's font size and text,
// activates every direct child of the toast object and sets the animator's bool "show"; after
// `time` seconds "show" goes false (the panel hides), and after `time` seconds more the next
// message is shown. So each toast takes twice its time, toasts never overlap and they come in the
// order asked for. Every wait is in real time: toasts run on while the game is paused.
//
// `instance` is the latest Toast to wake; it is cleared when that one is destroyed. The queue lives
// with the toast object and is lost with its scene.

#include <deque>
#include <string>

#include "platform/core/assets.h"
#include "platform/core/scene.h"

class Toast : public Component {
 public:
  /// One pending message.
  struct AToast {
    std::string msg;
    float time = 0;  // seconds of real time it shows (it then takes as long
                     // again to hide)
    int fontSize = 0;
  };

  static inline Toast* instance = nullptr;

  /// What a button that offers a rewarded video tells the player when none can be shown.
  static constexpr const char* kNoVideoMessage = "toast.no_video";  // text key
  static constexpr float kNoVideoSeconds = 1.5f;
  static constexpr int kNoVideoFontSize = 30;

  /// Editor field: the object whose Text shows the message.
  Ref<GameObject> messageTransform;
  bool isShowing = false;
  std::deque<AToast> queue;

  /// Queues a message and shows it at once when no other is showing.
  void ShowMessage(std::string msg, float time, int fontSize);
  /// Tells the player that no rewarded video can be shown now (on the scene's toast; nothing
  /// when the scene has none). For every button that asks for a video: the HUD's more time,
  /// the level-complete dialog's and the shop's.
  static void ShowNoVideo();

  static void Bind(Binder<Toast>& b);
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowOldest();
  Coroutine Hide(float time);
};
