#pragma once
// The start-up scene (scene 0): the loading screen that brings up the level map, the first
// scene's controller (display set-up, first-start and version records, the back key asking to
// quit), and a development switchboard.

#include <memory>

#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"

class Image;
class Text;
struct AsyncOperation;

/// The loading screen. When it first runs it loads the level map (scene 1) in the background;
/// the load holds at 0.9 (the scene is ready and waits for activation) and is then let through.
/// With a screen fader in the scene the screen fades out before the new scene takes over.
///
/// `bar` shows the progress from the very first frame: it starts at what the load has done by
/// then (reading the scene file) and moves towards the load's progress, filling up while the
/// screen fades out. A filled Image shows it as its fill amount; a plain one stretched over
/// its track grows from the left (its right anchor follows the progress).
class Loading : public Component, public MessageReceiver {
 public:
  Ref<Image> bar;
  /// Optional "NN %" label.
  Ref<Text> percent;

  Loading();
  static void Bind(Binder<Loading>& b);
  void Start() override;
  void Update() override;

  void LoadLevel(int scene);
  /// Starts the background load of `scene` and lets it through once it reports 0.9.
  void LoadAsyncGame(int scene);

  /// What the bar shows, 0..1.
  float shownProgress() const { return m_shown; }
  /// The load under way (null before LoadAsyncGame or when the scene does not exist).
  const AsyncOperation* operation() const { return m_op.get(); }

  /// Share of the bar that fills per second of real time, at most, on its way to the progress.
  static constexpr float kBarSpeed = 3.0f;

 private:
  Coroutine LoadAsync(int scene);
  void ShowBar();

  std::shared_ptr<AsyncOperation> m_op;
  float m_shown = 0;
  bool m_releasing = false;
};

/// The first scene's controller: runs the start-up set-up each time the scene is entered (frame
/// rate, resolution, the store's encryption, the first-start flag, the version strings), and
/// the back key asks to quit.
class FirstSceneController : public Component {
 public:
  static inline FirstSceneController* instance = nullptr;

  static constexpr int kFrameRate = 60;
  static constexpr int kHeight = 720;
  static constexpr const char* kAndroidVersion = "1.0.0";
  static constexpr const char* kIOSVersion = "1.0";
  static constexpr const char* kWindowsPhoneVersion = "1.0.0.0";

  /// The width asked for a screen of `width` x `height`: its aspect ratio times 720, rounded to
  /// the nearest integer (a 2400 x 1080 phone gets 1600).
  static int ResolutionWidth(int width, int height);

  static void Bind(Binder<FirstSceneController>&) {}
  void Awake() override;
  void Update() override;
  void OnDestroy() override;
};

/// The back key on a menu screen: when no dialog is showing, it asks whether to quit (the quit
/// dialog of the scene's QuitGame). A press a dialog takes (it closes that dialog) goes no
/// further, so one press never closes one dialog and opens another.
void AskToQuitOnBackKey();

/// A development switchboard: sets the coin balance and/or wipes every saved entry when the
/// scene starts. Off in the shipped scenes; the settings "dev.setCoin", "dev.coins" and
/// "dev.clearAllPrefs" switch it on without editing a scene. Only development builds have it
/// (the GRENADIER_DEV_SWITCHES build option, off in Release and the package): elsewhere a switch
/// that is on is logged and does nothing, so no settings file can reach a player's saved data.
/// A coin amount outside 0..kMaxBalance is refused with a log line.
class DevelopmentOnly : public Component {
 public:
  static constexpr bool kBuiltIn = GRENADIER_DEV_SWITCHES != 0;

  bool setCoin = false;
  int Coins = 0;
  bool clearAllPrefs = false;

  static void Bind(Binder<DevelopmentOnly>& b);
  void Start() override;
};
