#pragma once
// ScreenFader: the full-screen cover that scene changes fade through.
//
// FadeOut fires "fade_out" on the animator, shows the cover and runs its completion after
// DURATION; FadeIn fires "fade_in" and hides the cover after DURATION. Both waits are game time
// (a scene change from the pause dialog sets the time scale back to 1 first). After every scene
// load, a fader whose animator rests in "ScreenFader_Out" (the screen covered) fades in.
//
// One fader per scene, the last to wake being `instance`. Its animator starts covered, so a
// scene opens with a fade-in once it has loaded; a scene change fades out, and the next scene's
// fader takes over from a covered screen. While the cover is up it takes every pointer event,
// so input is blocked exactly while a fade runs or the screen is covered.

#include <functional>

#include "platform/core/assets.h"
#include "platform/core/scene.h"

class Animator;
class Image;

class ScreenFader : public Component {
 public:
  static inline ScreenFader* instance = nullptr;
  /// Seconds of game time each fade takes.
  static constexpr float DURATION = 0.37f;
  static constexpr const char* kCoveredState = "ScreenFader_Out";

  /// The full-screen cover.
  Ref<Image> image;
  /// Triggers "fade_out" and "fade_in"; state "ScreenFader_Out" while covered. Taken from the
  /// fader's own object when the layout leaves it empty.
  Ref<Animator> animator;
  /// False for the scene the game opens on: nothing came before it to fade from, so it shows
  /// (and takes input) from its first frame.
  bool startCovered = true;

  static void Bind(Binder<ScreenFader>& b);
  void Awake() override;
  void OnDestroy() override;

  void FadeOut(std::function<void()> onComplete);
  void FadeIn(std::function<void()> onComplete);
  /// Fades out, then loads scene `sceneIndex` (at the end of that frame).
  void GotoScene(int sceneIndex);

  /// Shows the scene at once, without a fade (a scene opened with nothing before it).
  void Uncover();

  /// The scene-loaded step: fades in when the screen is covered.
  void OnSceneLoaded();

 private:
  int m_sceneListener = -1;
  bool m_opened = false;
};
