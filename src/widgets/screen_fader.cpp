/*
 * Plays a cover and an uncover animation and ties them to scene changes. GotoScene covers the
 * screen and then loads; the scene-loaded listener afterwards uncovers it, at once or with a fade.
 * Completion comes from timers of length DURATION, not from the animator.
 */
#include "widgets/screen_fader.h"

#include "platform/anim/animator.h"
#include "platform/core/scene_manager.h"
#include "platform/ui/ui.h"

void ScreenFader::Bind(Binder<ScreenFader>& b) {
  b.Field("image", &ScreenFader::image);
  b.Field("animator", &ScreenFader::animator);
  b.Field("startCovered", &ScreenFader::startCovered);
}

void ScreenFader::Awake() {
  instance = this;
  if (!animator) animator = GetComponent<Animator>();
  Ref<ScreenFader> self(this);
  m_sceneListener = SceneManager::AddSceneLoadedListener([self](int) {
    if (self) self->OnSceneLoaded();
  });
}

void ScreenFader::OnDestroy() {
  if (m_sceneListener >= 0) SceneManager::RemoveSceneLoadedListener(m_sceneListener);
  m_sceneListener = -1;
  // Another fader may have taken over instance since; that one must stay.
  if (instance == this) instance = nullptr;
}

void ScreenFader::FadeOut(std::function<void()> onComplete) {
  if (animator) animator->SetTrigger("fade_out");
  if (image) image->SetEnabled(true);
  Invoke("FadeOut", DURATION, [onComplete = std::move(onComplete)] {
    if (onComplete) onComplete();
  });
}

void ScreenFader::FadeIn(std::function<void()> onComplete) {
  if (animator) animator->SetTrigger("fade_in");
  Invoke("FadeIn", DURATION, [this, onComplete = std::move(onComplete)] {
    // Disabled only once the fade has had its time, or the image would vanish at the start.
    if (image) image->SetEnabled(false);
    if (onComplete) onComplete();
  });
}

void ScreenFader::Uncover() {
  m_opened = true;
  // Otherwise a fade still pending would disable the image again later; its onComplete is dropped
  // with it.
  CancelInvoke("FadeIn");
  if (animator) animator->Play("ScreenFader_In");
  if (image) image->SetEnabled(false);
}

void ScreenFader::GotoScene(int sceneIndex) {
  FadeOut([sceneIndex] { SceneManager::LoadScene(sceneIndex); });
}

void ScreenFader::OnSceneLoaded() {
  // Without startCovered, the first load opens at once; later loads fade in, provided the animator
  // is in the covered state.
  if (!startCovered && !m_opened) {
    // Called once the scene's objects have woken, so the animator is set up by now.
    Uncover();
    return;
  }
  m_opened = true;
  if (animator && animator->GetCurrentAnimatorStateInfo(0).IsName(kCoveredState)) FadeIn(nullptr);
}

REGISTER_COMPONENT(ScreenFader);
