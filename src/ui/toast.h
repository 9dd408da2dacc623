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

  /// Editor field: the object whose Text shows the message.
  Ref<GameObject> messageTransform;
  bool isShowing = false;
  std::deque<AToast> queue;

  /// Queues a message and shows it at once when no other is showing.
  void ShowMessage(std::string msg, float time, int fontSize);

  static void Bind(Binder<Toast>& b);
  void Awake() override;
  void OnDestroy() override;

 private:
  void ShowOldest();
  Coroutine Hide(float time);
};
