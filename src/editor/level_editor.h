#pragma once
// The level editor scene: a palette of pieces along the top (inside the HUD's zone, which a
// level keeps clear anyway), the field below it. Tap a piece in the palette, then tap or drag
// in the field to place it; Move drags placed pieces (and the thrower), Delete removes the one
// tapped. Everything snaps to a half-unit grid; Undo takes back the last change. Save writes
// the layout as an ordinary player level file. The pieces are drawn by the game's own
// templates, frozen (no physics runs in the editor).

#include <algorithm>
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

  LevelEditor();
  static void Bind(Binder<LevelEditor>& b);
  void Awake() override;
  void Start() override;
  void Update() override;
  void OnDestroy() override;

  const EditorLayout& layout() const { return m_layout; }
  Tool tool() const { return m_tool; }
  /// The path of the level saved last, empty before a save.
  const std::string& savedPath() const { return m_savedPath; }

  void Pick(PieceKind kind);
  void SetTool(Tool tool);
  /// A press, a drag and a release in the field, in world units.
  void Press(Vector2 world);
  void DragTo(Vector2 world);
  void Release();
  void Undo();
  void ChangeGrenades(int delta);
  /// Saves the layout as a new player level; false (and the reason shown) when it cannot be.
  bool Save();
  /// Leaves for the map; with changes not saved, only on the second time of asking.
  void Back();

 private:
  void Remember();
  void Rebuild();
  void ShowGrenades();
  void ShowChoice();
  void ShowStatus(const std::string& text);
  GameObject* BuildView(const Piece& piece);
  const Template* BlockTemplate(PieceKind kind);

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
  std::map<PieceKind, const Template*> m_blocks;
  const Template* m_throwerTemplate = nullptr;
  std::string m_savedPath;
  bool m_unsaved = false;
  bool m_leaveAsked = false;
};
