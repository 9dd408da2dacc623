/*
 * Requests wait in a queue that ShowOldest empties one entry at a time, and the Hide coroutine
 * calls ShowOldest again once its two waits are over. The isShowing flag links them: it is set
 * when a toast goes up and turns away later requests until Hide clears it.
 */
#include "feedback/toast.h"

#include "platform/anim/animator.h"
#include "platform/data/localization.h"
#include "platform/ui/ui.h"

REGISTER_COMPONENT(Toast);

void Toast::Bind(Binder<Toast>& b) {
  b.Field("messageTransform", &Toast::messageTransform);
}

void Toast::Awake() {
  instance = this;
}

void Toast::OnDestroy() {
  // A newer Toast may have taken over instance in its Awake, so only the current holder clears it.
  if (instance == this) instance = nullptr;
}

void Toast::ShowMessage(std::string msg, float time, int fontSize) {
  queue.push_back({std::move(msg), time, fontSize});
  ShowOldest();
}

void Toast::ShowNoVideo() {
  if (instance)
    instance->ShowMessage(Localization::Get(kNoVideoMessage), kNoVideoSeconds, kNoVideoFontSize);
}

void Toast::ShowOldest() {
  if (queue.empty() || isShowing) return;
  const AToast toast = queue.front();
  queue.pop_front();
  if (GameObject* label = messageTransform.get())
    if (Text* text = label->GetComponent<Text>()) {
      text->fontSize = toast.fontSize;
      text->text = toast.msg;
    }
  Transform* self = transform();
  for (int i = 0; i < self->childCount(); ++i)
    self->GetChild(i)->gameObject()->SetActive(true);
  if (Animator* animator = GetComponent<Animator>()) animator->SetBool("show", true);
  isShowing = true;
  StartCoroutine(Hide(toast.time));
}

Coroutine Toast::Hide(float time) {
  co_await WaitForSecondsRealtime{time};
  if (Animator* animator = GetComponent<Animator>()) animator->SetBool("show", false);
  co_await WaitForSecondsRealtime{time};
  // Cleared before the call: ShowOldest returns at once while the flag is set.
  isShowing = false;
  ShowOldest();
}
