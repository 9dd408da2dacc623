#pragma once
// The level editor scene: a palette of pieces along the top (inside the HUD's zone, which a
// level keeps clear anyway), the field below it. Tap a piece in the palette, then tap or drag
// in the field to place it; Move drags placed pieces (and the thrower), Delete removes the one
// tapped. Everything snaps to a half-unit grid; Undo takes back the last change. Save writes
// the layout as an ordinary player level file. The pieces are drawn by the game's own
// templates, frozen (no physics runs in the editor).

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "editor/editor_layout.h"
#include "platform/core/assets.h"
#include "platform/core/messages.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

class LevelEditor : public Component, public MessageReceiver {
 public:
  enum class Tool { Move, Place, Thrower, Delete };

  static LevelEditor* instance;

  /// Shows the level's grenade count.
  Ref<Text> grenadeCount;
  /// One line of feedback: the hint, what was saved, why it was not.
  Ref<Text> status;
  /// Says whether the level is proven (won in a test-play since its last change).
  Ref<Text> proof;
  /// The scores the level's two and three stars take.
  Ref<Text> scoreStars;

  /// Opens the editor scene on the player level at `path`; Save then writes back over it.
  static void Open(const std::filesystem::path& path);
  /// The next editor scene to open starts on `path` (the command line, before the first scene).
  static void OpenNext(const std::filesystem::path& path);
  /// The file a test-play plays: the layout as it was when Test was tapped.
  static std::filesystem::path WorkingCopy();

  LevelEditor();
  static void Bind(Binder<LevelEditor>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  const EditorLayout& layout() const { return m_layout; }
  Tool tool() const { return m_tool; }
  /// The player level the editor writes to: the one opened or saved last; empty before.
  const std::string& savedPath() const { return m_savedPath; }
  /// The piece the turn and resize buttons act on (the last placed or moved); -1: none.
  int selected() const { return m_selected; }

  void Pick(PieceKind kind);
  void SetTool(Tool tool);
  /// A press, a drag and a release in the field, in world units.
  void Press(Vector2 world);
  void DragTo(Vector2 world);
  void Release();
  void Undo();
  void ChangeGrenades(int delta);
  /// Moves the score target by `delta` (from the worked-out one when none is set).
  void ChangeScore(int delta);
  /// Turns the selected piece by `degrees`.
  void Turn(float degrees);
  /// Makes the selected block `delta` units longer (at least 1, at most 24).
  void Resize(float delta);
  /// Plays the layout in the game scene as a test-play, coming back here; false (and the
  /// reason shown) when it cannot be played.
  bool Test();
  /// Saves the layout: over the player level being edited, else as a new one; false (and the
  /// reason shown) when it cannot be.
  bool Save();
  /// Leaves for the map; with changes not saved, only on the second time of asking.
  void Back();

 private:
  void Remember();
  void Rebuild();
  void ShowGrenades();
  void ShowChoice();
  void ShowStatus(const std::string& text);
  void ShowProof();
  void ShowScore();
  void Resume();
  bool LoadFile(const std::filesystem::path& path);
  GameObject* BuildView(const Piece& piece);
  const Template* BlockTemplate(const Piece& piece);
  const Template* SensorTemplate(const Piece& piece);
  void ShowPage(int page);
  void ShowSelection();
  void ShowLinks();

  EditorLayout m_layout;
  std::optional<EditorLayout> m_undo;
  Tool m_tool = Tool::Move;
  PieceKind m_kind = PieceKind::Grass;
  /// The piece being dragged (or -2 for the thrower), with the grab's offset from its position.
  int m_dragging = -1;
  Vector2 m_grab;
  bool m_dragRemembered = false;
  std::vector<Ref<GameObject>> m_views;
  Ref<GameObject> m_throwerView;
  /// The views' templates made by the editor (blocks and pits by size, other objects by node).
  std::map<std::string, const Template*> m_blocks;
  const Template* m_throwerTemplate = nullptr;
  std::string m_savedPath;
  bool m_unsaved = false;
  bool m_leaveAsked = false;
  int m_selected = -1;
  int m_page = 0;
  std::vector<Ref<GameObject>> m_linkDots;
  const Template* m_dotTemplate = nullptr;
};
