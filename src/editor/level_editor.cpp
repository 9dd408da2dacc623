/*
 * Runs the level editing scene: button calls choose a tool or change a value, and presses on the
 * field edit m_layout through that tool. A change first calls Remember, which keeps the old layout
 * for Undo and drops the proof, then alters m_layout and refreshes the views made from it. m_views
 * runs parallel to m_layout.pieces, and m_dragging and m_selected are indexes into both, so adding
 * or removing pieces has to end in Rebuild. Test writes the layout to a working copy and leaves
 * the scene; Resume reads it back on return, with g_next carrying the rest.
 */
#include "editor/level_editor.h"

#include <cmath>
#include <cstdio>

#include "level/player_levels.h"
#include "level/player_play.h"
#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/data/localization.h"
#include "platform/physics/rigidbody2d.h"
#include "platform/render/camera.h"
#include "platform/ui/event_system.h"
#include "platform/ui/input.h"
#include "state/scenes.h"
#include "widgets/localized_text.h"
#include "widgets/utils.h"

REGISTER_COMPONENT(LevelEditor);

LevelEditor* LevelEditor::instance = nullptr;

namespace {
// A value of m_dragging beside the piece indexes from 0 up; -1 is already taken for "nothing
// held".
constexpr int kThrowerIndex = -2;

// Editor views show a piece, never play it: no body of theirs takes part in physics.
void Freeze(GameObject* view) {
  if (!view) return;
  for (Rigidbody2D* body : view->GetComponentsInChildren<Rigidbody2D>(true))
    body->SetSimulated(false);
}

// Null when the text doesn't parse or makes no template. Callers take null as "no view" and go on,
// so one bad piece doesn't stop the editor.
const Template* FromJson(const std::string& name, const std::string& text) {
  std::string error;
  const Json node = Json::parse(text, nullptr, false);
  const Template* t = node.is_discarded() ? nullptr : Assets::TemplateFromJson(name, node, error);
  if (!t) Debug::LogError("EDITOR: " + error);
  return t;
}

// What the editor carries over a test-play: the level being edited, and whether it had changes
// not saved.
struct Carried {
  bool testing = false;
  std::string editing;
  bool unsaved = false;
};
// Kept outside the component so that it outlives it: Test fills it before the scene changes, and
// the Resume that follows takes and clears it.
Carried g_next;

constexpr float kTurnStep = 15;
// World units between the dots that show a lever's link.
constexpr float kLinkDotGap = 0.4f;
// The width of the panel sprite the editor tints for zones (world units at scale 1).
constexpr float kPanelWidth = 6.2f;
// Also the lowest target ChangeScore can set.
constexpr int kScoreStep = 500;
constexpr float kMinBlockLength = 1, kMaxBlockLength = 24;
}  // namespace

void LevelEditor::Open(const std::filesystem::path& path) {
  PlayerPlay::Edit(path);
}

void LevelEditor::OpenNext(const std::filesystem::path& path) {
  PlayerPlay::EditNext(path);
}

// A single fixed file that each test-play overwrites. The level the player saved isn't touched by
// testing.
std::filesystem::path LevelEditor::WorkingCopy() {
  return Paths::DataDir() / "editor_test_level.json";
}

LevelEditor::LevelEditor() {
  // A new kind of piece needs more than its call here: ShowChoice lists the buttons to highlight,
  // ShowPage lists those on the paged row, and TemplateOf or LookOf must know the kind for a view
  // to be built.
  RegisterCall("PickGrass", [this] { Pick(PieceKind::Grass); });
  RegisterCall("PickRock", [this] { Pick(PieceKind::Rock); });
  RegisterCall("PickWood", [this] { Pick(PieceKind::Wood); });
  RegisterCall("PickMetal", [this] { Pick(PieceKind::Metal); });
  RegisterCall("PickEarth", [this] { Pick(PieceKind::Earth); });
  RegisterCall("PickEnemy", [this] { Pick(PieceKind::Enemy); });
  RegisterCall("PickBomb", [this] { Pick(PieceKind::Bomb); });
  RegisterCall("PickCrate", [this] { Pick(PieceKind::Crate); });
  RegisterCall("PickDrum", [this] { Pick(PieceKind::Drum); });
  RegisterCall("PickArrowBox", [this] { Pick(PieceKind::ArrowBox); });
  RegisterCall("PickWheel", [this] { Pick(PieceKind::Wheel); });
  RegisterCall("PickPlank", [this] { Pick(PieceKind::Plank); });
  RegisterCall("PickStock", [this] { Pick(PieceKind::Stock); });
  RegisterCall("PickFan", [this] { Pick(PieceKind::Fan); });
  RegisterCall("PickDoor", [this] { Pick(PieceKind::Door); });
  RegisterCall("PickLever", [this] { Pick(PieceKind::Lever); });
  RegisterCall("PickCharge", [this] { Pick(PieceKind::Charge); });
  RegisterCall("PickPlatform", [this] { Pick(PieceKind::Platform); });
  RegisterCall("PickSensor", [this] { Pick(PieceKind::Sensor); });
  RegisterCall("MorePieces", [this] { ShowPage(m_page == 0 ? 1 : 0); });
  RegisterCall("Turn", [this] { Turn(kTurnStep); });
  RegisterCall("Grow", [this] { Resize(1); });
  RegisterCall("Shrink", [this] { Resize(-1); });
  RegisterCall("ScoreDown", [this] { ChangeScore(-kScoreStep); });
  RegisterCall("ScoreUp", [this] { ChangeScore(kScoreStep); });
  RegisterCall("Test", [this] { Test(); });
  RegisterCall("PickThrower", [this] { SetTool(Tool::Thrower); });
  RegisterCall("PickMove", [this] { SetTool(Tool::Move); });
  RegisterCall("PickDelete", [this] { SetTool(Tool::Delete); });
  RegisterCall("Undo", [this] { Undo(); });
  RegisterCall("GrenadesDown", [this] { ChangeGrenades(-1); });
  RegisterCall("GrenadesUp", [this] { ChangeGrenades(1); });
  RegisterCall("Save", [this] { Save(); });
  RegisterCall("Back", [this] { Back(); });
}

// The Show methods check these for null, so a scene that leaves one unset just lacks that text.
void LevelEditor::Bind(Binder<LevelEditor>& b) {
  b.Field("grenadeCount", &LevelEditor::grenadeCount);
  b.Field("status", &LevelEditor::status);
  b.Field("proof", &LevelEditor::proof);
  b.Field("scoreStars", &LevelEditor::scoreStars);
}

void LevelEditor::Awake() {
  instance = this;
}

void LevelEditor::Start() {
  // Made before Rebuild, which creates the thrower's view from it. The parts are placed upwards
  // from 0, so the view's position is the thrower's feet.
  m_throwerTemplate = FromJson("editor_thrower",
                               R"({"name": "Thrower Spot", "children": [
        {"name": "Leg", "position": [0, 0.45], "components": [{"type": "SpriteRenderer", "sprite": "thrower_leg", "sortingLayer": 5}]},
        {"name": "Torso", "position": [0, 0.5], "components": [{"type": "SpriteRenderer", "sprite": "thrower_torso", "sortingLayer": 6}]},
        {"name": "Head", "position": [0, 1.15], "components": [{"type": "SpriteRenderer", "sprite": "thrower_head", "sortingLayer": 7}]}]})");
  // Comes first because it fills m_layout, which the calls below display.
  Resume();
  Rebuild();
  ShowGrenades();
  ShowPage(0);
  ShowProof();
  ShowScore();
}

void LevelEditor::Resume() {
  // Cleared explicitly because a move leaves the bools as they were; a leftover `testing` would
  // make a later Resume load the working copy again.
  Carried next = std::move(g_next);
  g_next = {};
  // A request to open a level goes before the return from a test-play: with both present, the
  // test's result is passed over.
  const auto open = PlayerPlay::TakeEditRequest();
  if (next.testing && !open) {
    // Back from a test-play: the layout is the one that was played, and a win proves it.
    m_savedPath = next.editing;
    // The working copy can't tell whether the player's own file is up to date, so the flag from
    // before the test is put back.
    m_unsaved = next.unsaved;
    LoadFile(WorkingCopy());
    // An empty list of throws counts as no win. A layout that was proven before the test stays
    // proven after a loss, because its solution was written to the working copy and has just been
    // read back.
    if (auto won = PlayerPlay::TakeProof(); won && !won->empty()) {
      m_layout.solution = std::move(*won);
      // The new solution isn't in the player's file yet.
      m_unsaved = true;
      ShowStatus(Localization::Get("editor.won"));
    } else {
      ShowStatus(Localization::Get("editor.not_won"));
    }
    return;
  }
  // With no request, or a file that fails to load, m_layout keeps its defaults: no pieces and
  // three grenades.
  if (open && LoadFile(*open)) {
    m_savedPath = open->string();
    m_unsaved = false;
  }
}

bool LevelEditor::LoadFile(const std::filesystem::path& path) {
  // The level loader has to accept the file before its text is read for the layout. m_layout is
  // replaced only when all steps succeed, so a failure leaves it as it was.
  std::string error;
  std::optional<std::string> text;
  std::optional<EditorLayout> layout;
  if (PlayerLevels::Load(path, error) && (text = Files::Read(path)))
    layout = LayoutFromLevelFile(*text, error);
  if (!layout) {
    // The file stays as it is; the editor starts on an empty field and says why.
    Debug::LogError("EDITOR: " + path.string() + ": " + error);
    ShowStatus(Localization::Get("editor.open_failed"));
    return false;
  }
  m_layout = std::move(*layout);
  return true;
}

void LevelEditor::OnDestroy() {
  // Another editor may already have put itself in `instance`; only its own pointer is cleared.
  if (instance == this) instance = nullptr;
}

void LevelEditor::Update() {
  Camera* cam = Camera::main();
  if (!cam) return;
  const Vector3 w = cam->ScreenToWorldPoint(Input::mousePosition());
  const Vector2 world{w.x, w.y};
  // Only the press is checked against the interface, so a drag begun on the field goes on when the
  // pointer crosses a button. The drag test is for -1 rather than for negative values, since the
  // thrower's index is negative too.
  if (Input::GetMouseButtonDown(0)) {
    // A press on the palette or a button is theirs, not the field's.
    if (!EventSystem::IsPointerOverGameObject()) Press(world);
  } else if (m_dragging != -1 && Input::GetMouseButton(0)) {
    DragTo(world);
  }
  // Handled after the press, so a press and release within one frame still places a piece and then
  // lets go of it.
  if (Input::GetMouseButtonUp(0)) Release();
  if (Input::GetKeyDown(KeyCode::Escape)) Back();
}

// Choosing a piece also switches back to placing, whichever tool was active.
void LevelEditor::Pick(PieceKind kind) {
  m_kind = kind;
  m_tool = Tool::Place;
  ShowChoice();
}

void LevelEditor::SetTool(Tool tool) {
  m_tool = tool;
  ShowChoice();
}

void LevelEditor::ShowChoice() {
  static const std::pair<const char*, PieceKind> kPieces[] = {
      {"Pick Grass", PieceKind::Grass},   {"Pick Rock", PieceKind::Rock},
      {"Pick Wood", PieceKind::Wood},     {"Pick Metal", PieceKind::Metal},
      {"Pick Earth", PieceKind::Earth},   {"Pick Enemy", PieceKind::Enemy},
      {"Pick Bomb", PieceKind::Bomb},     {"Pick Crate", PieceKind::Crate},
      {"Pick Drum", PieceKind::Drum},     {"Pick Arrow Box", PieceKind::ArrowBox},
      {"Pick Wheel", PieceKind::Wheel},   {"Pick Plank", PieceKind::Plank},
      {"Pick Stock", PieceKind::Stock},   {"Pick Fan", PieceKind::Fan},
      {"Pick Door", PieceKind::Door},     {"Pick Lever", PieceKind::Lever},
      {"Pick Charge", PieceKind::Charge}, {"Pick Platform", PieceKind::Platform},
      {"Pick Sensor", PieceKind::Sensor}};
  static const std::pair<const char*, Tool> kTools[] = {
      {"Pick Thrower", Tool::Thrower}, {"Pick Move", Tool::Move}, {"Pick Delete", Tool::Delete}};
  // The chosen button's label turns the title's gold, so the player sees what a tap will do.
  auto mark = [](const char* name, bool chosen) {
    // A button that isn't found is passed over, which is what happens to those on the hidden page.
    GameObject* button = GameObject::Find(name);
    Transform* label = button ? button->transform()->Find("Label") : nullptr;
    Text* text = label ? label->gameObject()->GetComponent<Text>() : nullptr;
    if (text) text->color = chosen ? Color(1, 0.804f, 0.235f) : Color::white();
  };
  for (const auto& [name, kind] : kPieces)
    mark(name, m_tool == Tool::Place && m_kind == kind);
  for (const auto& [name, tool] : kTools)
    mark(name, m_tool == tool);
}

void LevelEditor::ShowPage(int page) {
  // The third row of the palette holds one of two pages of pieces.
  static const char* const kPages[2][5] = {
      {"Pick Arrow Box", "Pick Wheel", "Pick Plank", "Pick Stock", "Pick Fan"},
      {"Pick Door", "Pick Lever", "Pick Charge", "Pick Platform", "Pick Sensor"}};
  m_page = page;
  // Looked up under the palette's canvas: a hidden button is found there, not by name alone.
  GameObject* ui = GameObject::Find("EditorUI");
  for (int p = 0; p < 2; ++p)
    for (const char* name : kPages[p])
      if (Transform* button = ui ? ui->transform()->Find(name) : nullptr)
        button->gameObject()->SetActive(p == page);
  // The buttons just shown missed any highlighting done while they were hidden, so the marks are
  // set again.
  ShowChoice();
}

void LevelEditor::Remember() {
  // Must run before the change, and only when there will be one: there is a single undo step, and
  // a call without a change would overwrite it. The copy is taken before the solution is cleared,
  // so Undo brings the proof back as well.
  m_undo = m_layout;
  m_unsaved = true;
  // A new change after the warning has to be warned about again.
  m_leaveAsked = false;
  // A win proves the layout it was won on, not this one.
  m_layout.solution.clear();
  ShowProof();
}

void LevelEditor::Back() {
  // Work not saved is lost on leaving: the first Back says so, the second leaves.
  if (m_unsaved && !m_leaveAsked) {
    m_leaveAsked = true;
    ShowStatus(Localization::Get("editor.unsaved"));
    return;
  }
  CUtils::LoadScene(kMenuScene, true);
}

void LevelEditor::Press(Vector2 world) {
  // Whatever an earlier press held is let go before the tool decides anew.
  m_dragging = -1;
  m_dragRemembered = false;
  switch (m_tool) {
    case Tool::Place: {
      Remember();
      m_layout.pieces.push_back({m_kind, SnapToGrid(world)});
      // The new piece is held at once, so one press can place it and drag it into position. With a
      // zero grab it follows the pointer itself.
      m_dragging = static_cast<int>(m_layout.pieces.size()) - 1;
      m_selected = m_dragging;
      m_dragRemembered = true;  // the placing is the change; dragging it on belongs to it
      m_grab = {0, 0};
      Rebuild();
      return;
    }
    case Tool::Thrower:
      Remember();
      m_layout.thrower = SnapToGrid(world);
      m_dragging = kThrowerIndex;
      m_dragRemembered = true;
      m_grab = {0, 0};
      Rebuild();
      return;
    case Tool::Delete:
      // A tap that hits nothing leaves the undo step and the proof alone.
      if (auto hit = m_layout.PieceAt(world)) {
        Remember();
        m_layout.pieces.erase(m_layout.pieces.begin() + static_cast<long>(*hit));
        // Erasing shifts the indexes of later pieces, so the old selection could point at another
        // piece.
        m_selected = -1;
        Rebuild();
      }
      return;
    case Tool::Move:
      // Nothing is remembered here, because a tap may only select. DragTo calls Remember once the
      // piece really moves.
      if (auto hit = m_layout.PieceAt(world)) {
        m_dragging = static_cast<int>(*hit);
        m_selected = m_dragging;
        ShowSelection();
        const Vector2 at = m_layout.pieces[*hit].at;
        // Keeps the piece from jumping to the pointer. A piece at (2, 1) pressed at (2.3, 1.1)
        // gives a grab of (0.3, 0.1); with the pointer at (3.4, 1.1) that makes (3.1, 1), which
        // snaps to (3, 1).
        m_grab = {world.x - at.x, world.y - at.y};
      } else {
        // A tap beside every piece (or on the thrower) puts the turn and resize buttons away.
        m_selected = -1;
        ShowSelection();
        if (m_layout.ThrowerAt(world)) {
          m_dragging = kThrowerIndex;
          m_grab = {world.x - m_layout.thrower.x, world.y - m_layout.thrower.y};
        }
      }
      return;
  }
}

void LevelEditor::DragTo(Vector2 world) {
  if (m_dragging == -1) return;
  const Vector2 to = SnapToGrid({world.x - m_grab.x, world.y - m_grab.y});
  Vector2& at = m_dragging == kThrowerIndex ? m_layout.thrower
                                            : m_layout.pieces[static_cast<size_t>(m_dragging)].at;
  // Movement within one grid cell changes nothing, so it costs neither the undo step nor the
  // proof.
  if (at.x == to.x && at.y == to.y) return;
  // Once per drag, so Undo takes back the whole move and not its last grid step.
  if (!m_dragRemembered) {
    Remember();
    m_dragRemembered = true;
  }
  // `at` still refers to the live layout here: Remember copies m_layout and doesn't move or resize
  // its pieces.
  at = to;
  // Only this view is moved, without a Rebuild. It can be null for a piece whose template didn't
  // load; the piece moves all the same.
  GameObject* view = m_dragging == kThrowerIndex ? m_throwerView.get()
                                                 : m_views[static_cast<size_t>(m_dragging)].get();
  if (view) view->transform()->SetPosition({to.x, to.y, 0});
  // Moving a lever, door or charge can change which target is nearest, so the dots are laid anew.
  // The thrower has no part in links.
  if (m_dragging != kThrowerIndex) ShowLinks();
}

void LevelEditor::Release() {
  m_dragging = -1;
}

void LevelEditor::Undo() {
  // One step only: the copy is used up, so a second Undo does nothing until the next change.
  if (!m_undo) return;
  m_layout = *m_undo;
  m_undo.reset();
  m_unsaved = true;
  // The restored layout may have fewer pieces, so indexes into the current one can't be kept.
  m_dragging = -1;
  m_selected = -1;
  Rebuild();
  ShowGrenades();
  ShowProof();
  ShowScore();
}

void LevelEditor::ChangeScore(int delta) {
  // Starts from the target in force, worked out or set. From a worked-out 5000 one step up stores
  // 5500, and from then on the target no longer follows enemies and grenades.
  const int next = std::clamp(m_layout.ScoreTarget() + delta, kScoreStep, kMaxLevelScore);
  if (next == m_layout.ScoreTarget()) return;
  Remember();
  m_layout.score = next;
  ShowScore();
}

void LevelEditor::Turn(float degrees) {
  // `Other` is refused because NodeText writes its raw node and would ignore the rotation.
  if (m_selected < 0 || m_selected >= static_cast<int>(m_layout.pieces.size()) ||
      m_layout.pieces[static_cast<size_t>(m_selected)].kind == PieceKind::Other) {
    ShowStatus(Localization::Get("editor.need_select"));
    return;
  }
  Remember();
  float& r = m_layout.pieces[static_cast<size_t>(m_selected)].rotation;
  // Kept above -180 and up to 180: 170 + 15 = 185 becomes -175. With steps of 15, 24 turns lead
  // back to the start.
  r = std::fmod(r + degrees, 360.0f);
  if (r > 180) r -= 360;
  if (r <= -180) r += 360;
  Rebuild();
}

void LevelEditor::Resize(float delta) {
  if (m_selected < 0 || m_selected >= static_cast<int>(m_layout.pieces.size()) ||
      !IsResizable(m_layout.pieces[static_cast<size_t>(m_selected)].kind)) {
    ShowStatus(Localization::Get("editor.need_select"));
    return;
  }
  Piece& piece = m_layout.pieces[static_cast<size_t>(m_selected)];
  // BlockSize gives the usual size where the piece has none, so a fresh grass block grows from 4
  // to 5 and then has a size of its own, (5, 0.6). Only the length changes; the position is the
  // centre, so both ends move by half a unit.
  Vector2 size = BlockSize(piece);
  const float length = std::clamp(size.x + delta, kMinBlockLength, kMaxBlockLength);
  // At either limit nothing changes, so nothing is remembered.
  if (length == size.x) return;
  Remember();
  size.x = length;
  m_layout.pieces[static_cast<size_t>(m_selected)].size = size;
  Rebuild();
}

bool LevelEditor::Test() {
  if (m_layout.Enemies() == 0) {
    ShowStatus(Localization::Get("editor.need_enemy"));
    return false;
  }
  const std::string text = LevelFileText(m_layout);
  std::string error;
  std::error_code ec;
  // A failure here isn't checked, since the write below then fails and reports it.
  std::filesystem::create_directories(WorkingCopy().parent_path(), ec);
  // The text has to pass the level parser before anything is written, so a layout that can't be
  // played leaves the earlier working copy in place.
  if (!PlayerLevels::Parse("the level in the editor", text, error) ||
      !Files::WriteAtomically(WorkingCopy(), text)) {
    Debug::LogError("EDITOR: cannot test-play: " +
                    (error.empty() ? WorkingCopy().string() : error));
    ShowStatus(Localization::Get("editor.save_failed"));
    return false;
  }
  // Filled only after the write succeeded and before Begin. The layout itself isn't carried; it
  // travels in the working copy.
  g_next = {};
  g_next.testing = true;
  g_next.editing = m_savedPath;
  g_next.unsaved = m_unsaved;
  PlayerPlay::Begin({WorkingCopy(), kEditorScene, true});
  return true;
}

void LevelEditor::ShowProof() {
  if (!proof) return;
  // Changing the key instead of the text keeps the line translated when the language changes.
  if (auto* localized = proof->gameObject()->GetComponent<LocalizedText>()) {
    localized->key = m_layout.proven() ? "editor.proven" : "editor.unproven";
    localized->Apply();
  }
  proof->color = m_layout.proven() ? Color(0.55f, 0.95f, 0.45f) : Color::white();
}

void LevelEditor::ShowScore() {
  if (!scoreStars) return;
  // The stars come at half and at four fifths of the target (a win alone is one star).
  const int target = m_layout.ScoreTarget();
  scoreStars->text = Localization::Format("editor.score", Localization::Number(target / 2),
                                          Localization::Number(target * 4 / 5));
}

void LevelEditor::ChangeGrenades(int delta) {
  // At least one grenade stays; a press at either limit returns below without using up the undo
  // step.
  const int next = std::clamp(m_layout.grenades + delta, 1, kMaxLevelGrenades);
  if (next == m_layout.grenades) return;
  Remember();
  m_layout.grenades = next;
  ShowGrenades();
  // A worked-out target rises or falls by 1000 with each grenade.
  ShowScore();
}

bool LevelEditor::Save() {
  if (m_layout.Enemies() == 0) {
    ShowStatus(Localization::Get("editor.need_enemy"));
    return false;
  }
  std::string error;
  // The level being edited is saved over (written whole, then swapped in); anything else, a new
  // level or one opened from elsewhere, becomes a new player level.
  const std::string file = LevelFileText(m_layout);
  // An opened level that is no player level is never written over; the copy made by Save gets its
  // own path.
  const auto path = !m_savedPath.empty() && PlayerLevels::IsPlayerLevel(m_savedPath)
                        ? PlayerLevels::SaveOver(m_savedPath, file, error)
                        : PlayerLevels::Save(file, error);
  if (!path) {
    Debug::LogError("EDITOR: " + error);
    ShowStatus(Localization::Get("editor.save_failed"));
    return false;
  }
  // From here on the level has a file, so the next Save goes over it instead of making another.
  m_savedPath = path->string();
  m_unsaved = false;
  Debug::Log("EDITOR: saved " + m_savedPath);
  const std::string stem = path->stem().string();
  // Shows what follows the last underscore: a stem of "level_7" gives "7". With no underscore,
  // rfind gives npos, adding one wraps to 0, and the whole stem is shown.
  ShowStatus(Localization::Format("editor.saved", stem.substr(stem.rfind('_') + 1)));
  return true;
}

void LevelEditor::ShowGrenades() {
  if (grenadeCount) grenadeCount->text = std::to_string(m_layout.grenades);
}

void LevelEditor::ShowStatus(const std::string& text) {
  if (!status) return;
  // The hint's key would put it back on a language change; this line is the editor's now.
  if (auto* localized = status->gameObject()->GetComponent<LocalizedText>())
    static_cast<Component*>(localized)->SetEnabled(false);
  status->text = text;
}

const Template* LevelEditor::BlockTemplate(const Piece& piece) {
  // One template per look and size, made the first time it is needed.
  const Vector2 size = BlockSize(piece);
  // The rotation isn't part of the key, because BuildView turns the view and not the template. A
  // grass block of the usual size has the key "grass_4.000000_0.600000".
  const std::string key =
      std::string(LookOf(piece.kind)) + "_" + std::to_string(size.x) + "_" + std::to_string(size.y);
  auto it = m_blocks.find(key);
  if (it != m_blocks.end()) return it->second;
  Piece shape{piece.kind, {0, 0}};
  shape.size = size;
  const Template* t = FromJson("editor_block_" + key, PieceLine(shape, 0));
  // Null is stored too, so a template that failed isn't tried and logged again at each Rebuild.
  m_blocks[key] = t;
  return t;
}

const Template* LevelEditor::SensorTemplate(const Piece& piece) {
  // A ground sensor is invisible in a level; the editor shows the strip that catches enemies.
  const Vector2 size = BlockSize(piece);
  // Shares m_blocks with the blocks; the prefix keeps the keys apart, as no look is called
  // "sensor".
  const std::string key = "sensor_" + std::to_string(size.x) + "_" + std::to_string(size.y);
  auto it = m_blocks.find(key);
  if (it != m_blocks.end()) return it->second;
  char json[256];
  // The sprite is stretched to the sensor's length: a length of 4 gives a scale of 4 / 6.2, about
  // 0.645.
  std::snprintf(
      json, sizeof json,
      R"({"name": "Pit", "scale": [%g, %g, 1], "components": [{"type": "SpriteRenderer", )"
      R"("sprite": "toast_panel", "color": "#30a0c090", "sortingLayer": 40}]})",
      static_cast<double>(size.x / kPanelWidth), static_cast<double>(size.y));
  const Template* t = FromJson("editor_" + key, json);
  m_blocks[key] = t;
  return t;
}

GameObject* LevelEditor::BuildView(const Piece& piece) {
  const Template* t = nullptr;
  if (piece.kind == PieceKind::Other) {
    // Shown as the level would show it, where its references let it load on its own; made
    // (or found not to load) once per object.
    Piece at0 = piece;
    // The node's text is the key, and it contains the position. Setting that to zero gives an
    // object the same key wherever it is moved, and leaves the view's own position to place it.
    at0.at = {0, 0};
    const std::string node = PieceLine(at0, 0);
    auto it = m_blocks.find(node);
    if (it != m_blocks.end()) {
      t = it->second;
    } else {
      t = FromJson("editor_other", R"({"name": "Other", "children": [)" + node + "]}");
      m_blocks[node] = t;
    }
  } else if (IsBlock(piece.kind)) {
    t = BlockTemplate(piece);
  } else if (piece.kind == PieceKind::Sensor) {
    t = SensorTemplate(piece);
  } else {
    t = Assets::LoadTemplate(std::string(TemplateOf(piece.kind)));
  }
  if (!t) return nullptr;
  GameObject* view = Instantiate(t, Vector3{piece.at.x, piece.at.y, 0});
  // An `Other` has its turn inside the raw node; its piece's rotation stays 0.
  if (view && piece.kind != PieceKind::Other) view->transform()->SetEulerZ(piece.rotation);
  Freeze(view);
  return view;
}

void LevelEditor::Rebuild() {
  // All views are made anew, which keeps them in step with the pieces whatever was added, removed,
  // turned or resized.
  for (auto& view : m_views)
    if (view) Destroy(view.get());
  m_views.clear();
  // A view that couldn't be made still takes its place as null; leaving it out would shift the
  // later views away from their pieces.
  for (const Piece& piece : m_layout.pieces)
    m_views.emplace_back(BuildView(piece));
  // The thrower's view is made once and afterwards only moved.
  if (!m_throwerView && m_throwerTemplate)
    m_throwerView = Ref<GameObject>(Instantiate(m_throwerTemplate));
  if (m_throwerView)
    m_throwerView->transform()->SetPosition({m_layout.thrower.x, m_layout.thrower.y, 0});
  ShowLinks();
  ShowSelection();
}

void LevelEditor::ShowLinks() {
  // A row of dots from each lever to the door or charge it works, as the level will wire them.
  for (auto& dot : m_linkDots)
    if (dot) Destroy(dot.get());
  m_linkDots.clear();
  if (!m_dotTemplate)
    m_dotTemplate =
        FromJson("editor_link_dot", R"({"name": "Link", "scale": [0.7, 0.7, 1], "components": [)"
                                    R"({"type": "SpriteRenderer", "sprite": "trajectory_dot", )"
                                    R"("sortingLayer": 45, "color": "#ffd040"}]})");
  if (!m_dotTemplate) return;
  // The same names and the same LinkOf as in LevelFileText, so the dots show the link that will be
  // written.
  const std::vector<std::string> names = NamesOf(m_layout);
  for (size_t i = 0; i < m_layout.pieces.size(); ++i) {
    if (m_layout.pieces[i].kind != PieceKind::Lever) continue;
    const auto target = LinkOf(m_layout, i, names);
    if (!target) continue;
    // The row starts at the lever's centre, 0.45 above the position it stands on, as in
    // CentreOffsetOf.
    const Vector2 a = m_layout.pieces[i].at + Vector2{0, 0.45f};
    const Vector2 b = m_layout.pieces[*target].at;
    // A distance of 3 gives 7 parts and so 6 dots, with none on the ends. Below 0.8 there is one
    // part and no dot; beyond 24 units the limit of 60 holds and the gaps widen instead.
    const int count = std::clamp(static_cast<int>((b - a).magnitude() / kLinkDotGap), 1, 60);
    for (int k = 1; k < count; ++k) {
      const Vector2 p = a + (b - a) * (static_cast<float>(k) / static_cast<float>(count));
      m_linkDots.emplace_back(Instantiate(m_dotTemplate, Vector3{p.x, p.y, 0}));
    }
  }
}

void LevelEditor::ShowSelection() {
  // Turn and resize show only while there is a piece they act on: the field's bottom edge,
  // where the ground of most levels runs, stays clear otherwise.
  const bool any = m_selected >= 0 && m_selected < static_cast<int>(m_layout.pieces.size()) &&
                   m_layout.pieces[static_cast<size_t>(m_selected)].kind != PieceKind::Other;
  // The same conditions as in Turn and Resize. Those check again for themselves, since their calls
  // don't depend on the buttons being visible.
  const bool sized = any && IsResizable(m_layout.pieces[static_cast<size_t>(m_selected)].kind);
  // Searched for under the canvas, because these buttons are often hidden and have to be found in
  // order to be shown again.
  GameObject* ui = GameObject::Find("EditorUI");
  const std::pair<const char*, bool> kButtons[] = {
      {"Turn", any}, {"Grow", sized}, {"Shrink", sized}};
  for (const auto& [name, shown] : kButtons)
    if (Transform* button = ui ? ui->transform()->Find(name) : nullptr)
      button->gameObject()->SetActive(shown);
}
