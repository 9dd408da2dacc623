/*
 * Checks skeletal animation from bare playback up to a figure drawn in the game. The first tests
 * step an AnimationState by hand over a small inline skeleton, so the events, completions and
 * switches it raises can be worked out on paper. Later ones run a SkeletonAnimation in a
 * GameHarness, where frames advance the track in scaled game time and a BoneFollower keeps to a
 * posed bone. The rest load shipped skeletons by name and feed broken JSON to the loader to
 * compare error texts.
 */
#include "platform/anim/skeleton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/log.h"
#include "platform/render/render_device.h"
#include "support/harness.h"

namespace {
// A pendulum: "swing" lasts 1 s with "tick" at its start and "hit" at 0.5 s.
const SkeletonData* Pendulum() {
  // Built on the first call and shared from then on; each state keeps its own track time. EXPECT
  // is used because ASSERT cannot stand in a function that returns a value.
  static const SkeletonData* data = [] {
    std::string error;
    // "hit" is listed before "tick", the reverse of their times, so the expected lists also show
    // that events are raised by time and not in file order.
    const SkeletonData* d = SkeletonData::FromJson("pendulum.json", Json::parse(R"({
      "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "sprite": "enemy_limb"}],
      "animations": {
        "swing": {"duration": 1, "bones": {"arm": {"rotate": [[0, -30, "easeInOutSine"], [0.5, 30, "easeInOutSine"], [1, -30]]}},
                  "events": [{"name": "hit", "time": 0.5}, {"name": "tick", "time": 0}]},
        "rest": {"duration": 0.4}
      }})"),
                                                   error);
    EXPECT_TRUE(d) << error;
    return d;
  }();
  return data;
}

// Records what an AnimationState raises, as "event@trackTime" lines.
struct Recorder {
  std::vector<std::string> seen;
  // The part after the @ is the name of the entry's animation. The listeners capture this recorder
  // by address, so it must stay in place while the state can raise anything.
  void Attach(AnimationState& state) {
    state.Event.AddListener([this](TrackEntry& e, SkeletonEvent& ev) {
      seen.push_back(ev.name + "@" + e.animationName());
    });
    state.Complete.AddListener(
        [this](TrackEntry& e) { seen.push_back("complete@" + e.animationName()); });
  }
};

// The step sizes of a run, and what it must raise in total.
TEST(AnimationState, EventsFireOnceInTheStepThatCrossesThemAndOncePerLoop) {
  struct Case {
    const char* name;
    bool loop;
    std::vector<float> steps;
    std::vector<std::string> expected;
  };
  const std::vector<float> tenths(20, 0.1f);  // 2 s, give or take rounding
  // The extra step takes the track to about 2.1 s, past the second wrap, so the third "tick" is
  // due whichever way the rounding falls.
  const std::vector<float> tenths21(21, 0.1f);
  const std::vector<std::string> twoLoops = {"tick@swing", "hit@swing", "complete@swing",
                                             "tick@swing", "hit@swing", "complete@swing",
                                             "tick@swing"};
  // The uneven steps reach 0.3, 0.75, 1.45, 1.46 and 2.06 s, which makes due tick; hit; complete
  // and tick; nothing; hit, complete and tick. Steps of 0.25 add up exactly in floating point, so
  // one lands right on 0.5 and one right on 1, and each crossing must still count once. With steps
  // of 0 the event at time 0 is due once, though time never moves.
  const std::vector<Case> cases = {
      {"once, small steps", false, tenths, {"tick@swing", "hit@swing", "complete@swing"}},
      {"once, one step over everything",
       false,
       {3.0f},
       {"tick@swing", "hit@swing", "complete@swing"}},
      {"once, a step landing on the event",
       false,
       {0.25f, 0.25f, 0.25f, 0.25f, 0.25f},
       {"tick@swing", "hit@swing", "complete@swing"}},
      {"loop, small steps for two loops", true, tenths21, twoLoops},
      {"loop, one step over two loops", true, {2.05f}, twoLoops},
      {"loop, uneven steps", true, {0.3f, 0.45f, 0.7f, 0.01f, 0.6f}, twoLoops},
      {"nothing moves at 0", false, {0, 0, 0}, {"tick@swing"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AnimationState state(Pendulum());
    Recorder rec;
    rec.Attach(state);
    ASSERT_TRUE(state.SetAnimation(0, "swing", c.loop));
    for (float s : c.steps)
      state.Update(s);
    EXPECT_EQ(rec.seen, c.expected);
  }
}

TEST(AnimationState, TheStepThatRaisesAnEventIsTheOneCrossingItsTime) {
  AnimationState state(Pendulum());
  float before = -1, at = -1;
  state.Event.AddListener([&](TrackEntry& e, SkeletonEvent& ev) {
    if (ev.name == "hit" && at < 0) at = e.trackTime;
  });
  state.SetAnimation(0, "swing", true);
  // Seven steps of 0.07 s bring the track to 0.49 and the eighth to 0.56, so "hit" is due in the
  // eighth, less than one step past 0.5. If it never came, at would stay -1 and fail the check
  // against 0.5.
  for (int i = 0; i < 10 && at < 0; ++i) {
    before = state.GetCurrent(0)->trackTime;
    state.Update(0.07f);
  }
  EXPECT_LT(before, 0.5f);
  EXPECT_GE(at, 0.5f);
  EXPECT_LT(at - 0.5f, 0.07f);
}

TEST(AnimationState, ListenersMaySwitchAnimationAndQueuedOnesFollow) {
  AnimationState state(Pendulum());
  Recorder rec;
  // Attached ahead of the switching listener, so that "hit" is noted before the SetAnimation there
  // ends "swing".
  rec.Attach(state);
  state.End.AddListener([&](TrackEntry& e) { rec.seen.push_back("end@" + e.animationName()); });
  // The thrower's way: at the release event, something else plays; the rest of the old
  // animation's events are dropped.
  state.Event.AddListener([&](TrackEntry&, SkeletonEvent& ev) {
    if (ev.name == "hit") state.SetAnimation(0, "rest", false);
  });
  state.SetAnimation(0, "swing", false);
  // One step covers all of "swing", yet the switch at 0.5 s leaves no "complete@swing". The
  // remaining 1.5 s is not spent on "rest" either: that would have completed its 0.4 s and added a
  // line.
  state.Update(2.0f);
  EXPECT_EQ(rec.seen, (std::vector<std::string>{"tick@swing", "hit@swing", "end@swing"}));
  EXPECT_EQ(state.GetCurrent(0)->animationName(), "rest");
  state.Update(1.0f);
  EXPECT_EQ(rec.seen.back(), "complete@rest");

  // Queued: "swing" once, then "rest" when it completes, carrying the time past the end.
  AnimationState queue(Pendulum());
  queue.SetAnimation(0, "swing", false);
  TrackEntry* rest = queue.AddAnimation(0, "rest", false);
  ASSERT_TRUE(rest);
  queue.Update(0.9f);
  EXPECT_EQ(queue.GetCurrent(0)->animationName(), "swing");
  // 0.9 + 0.2 is 1.1 s, 0.1 s past the end of "swing", and "rest" starts with that 0.1 s.
  queue.Update(0.2f);
  EXPECT_EQ(queue.GetCurrent(0), rest);
  EXPECT_NEAR(rest->trackTime, 0.1f, 1e-5f);

  LogCapture log;
  EXPECT_EQ(queue.SetAnimation(0, "dance", true), nullptr);
  EXPECT_TRUE(log.Contains("no animation 'dance'"));
  EXPECT_EQ(queue.GetCurrent(0), rest) << "an unknown name leaves the track as it was";
}

TEST(SkeletonAnimation, AdvancesInScaledGameTimeDuringUpdate) {
  GameHarness game;
  const Template* t = TestTemplate(R"({"name": "Thrower", "components": [
      {"type": "SkeletonAnimation", "skeletonDataAsset": "thrower", "animationName": "idle",
       "timeScale": 2}]})");
  GameObject* obj = Instantiate(t);
  auto* anim = obj->GetComponent<SkeletonAnimation>();
  ASSERT_TRUE(anim->valid());
  EXPECT_EQ(anim->state().GetCurrent(0)->animationName(), "idle");
  game.Frame();  // starts
  const float t0 = anim->state().GetCurrent(0)->trackTime;
  game.Seconds(0.5);
  EXPECT_NEAR(anim->state().GetCurrent(0)->trackTime - t0, 1.0f, 0.02f);
  // The two scales multiply: 0.5 s at the component's 2 gave 1 s of track time, and with the game
  // at 0.5 it gives 0.5 * 0.5 * 2 = 0.5 s.
  Time::SetTimeScale(0.5f);
  const float t1 = anim->state().GetCurrent(0)->trackTime;
  game.Seconds(0.5);
  EXPECT_NEAR(anim->state().GetCurrent(0)->trackTime - t1, 0.5f, 0.02f);
  Time::SetTimeScale(0);
  const float t2 = anim->state().GetCurrent(0)->trackTime;
  game.Seconds(0.5);
  EXPECT_EQ(anim->state().GetCurrent(0)->trackTime, t2) << "frozen while the game is paused";
}

// The thrower's animations read as they should: at the release event the throwing hand is up
// and forward of the shoulder; at rest it hangs below it.
TEST(SkeletonAnimation, ThrowerReleasesOverheadAtTheAttackEvent) {
  GameHarness game;
  GameObject* obj = GameObject::Create("Thrower");
  auto* anim = obj->AddComponent<SkeletonAnimation>();
  std::string error;
  anim->Initialize(SkeletonData::Load("thrower", error));
  ASSERT_TRUE(anim->valid()) << error;
  auto* hand = GameObject::Create("Hand")->AddComponent<BoneFollower>();
  hand->skeletonAnimation = anim;
  hand->boneName = "hand";
  game.Frame();
  EXPECT_LT(hand->transform()->position().y, anim->BoneWorldPosition("arm_front").y)
      << "the hand hangs at rest";

  Vector3 atRelease, shoulder;
  int releases = 0;
  anim->state().Event.AddListener([&](TrackEntry& e, SkeletonEvent& ev) {
    if (ev.name != "attack" || e.animationName() != "attack") return;
    ++releases;
    // The event is raised while the state advances, so the bones can still stand as last posed.
    // Apply poses them at the track's present time before the two positions are read.
    anim->state().Apply(anim->skeleton());
    atRelease = anim->BoneWorldPosition("hand");
    shoulder = anim->BoneWorldPosition("arm_front");
  });
  int completes = 0;
  // Listens on the entry returned for this one play, not on the state, so completions of other
  // animations are not counted.
  anim->state().SetAnimation(0, "attack", false)->Complete.AddListener([&](TrackEntry&) {
    ++completes;
  });
  game.Seconds(1);
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(completes, 1);
  EXPECT_GT(atRelease.y, shoulder.y + 0.2f);
  EXPECT_GT(atRelease.x, shoulder.x);
  // The follower has to move after the skeleton is posed in a frame, or it would trail behind a
  // moving bone.
  EXPECT_NEAR(hand->transform()->position().y, anim->BoneWorldPosition("hand").y, 1e-5f)
      << "the follower keeps to the bone";
}

TEST(SkeletonData, ShippedSkeletonsHaveWhatTheGameAsksFor) {
  struct Case {
    const char* skeleton;
    std::vector<const char*> animations;
    std::vector<const char*> skins;
  };
  const std::vector<Case> cases = {
      {"thrower",
       {"idle", "attack", "win", "lose"},
       {"character_01", "character_02", "character_03", "character_04"}},
      {"enemy", {"idle", "start_die"}, {}},
      {"coin", {"start", "end"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.skeleton);
    std::string error;
    const SkeletonData* d = SkeletonData::Load(c.skeleton, error);
    ASSERT_TRUE(d) << error;
    for (const char* a : c.animations)
      EXPECT_TRUE(d->FindAnimation(a)) << a;
    for (const char* s : c.skins)
      EXPECT_TRUE(d->FindSkin(s)) << s;
  }
  std::string error;
  const SkeletonAnimationData* attack =
      SkeletonData::Load("thrower", error)->FindAnimation("attack");
  // ASSERT, because the lines below index events[0]. That key holds an index into the skeleton's
  // own event list, so its name is looked up through events().
  ASSERT_EQ(attack->events.size(), 1u);
  EXPECT_EQ(SkeletonData::Load("thrower", error)->events()[attack->events[0].event].name, "attack");
  EXPECT_GT(attack->events[0].time, 0.15f) << "after a visible wind-up";
  EXPECT_LT(attack->events[0].time, attack->duration - 0.15f) << "before the follow-through";
}

TEST(Skeleton, SkinsTintPartsAndTheColourFadesTheFigure) {
  GameHarness game;
  auto device = RenderDevice::CreateHeadless();
  device->SetAtlasEnabled(false);  // every part as its triangles, to count them
  std::string error;
  GameObject* obj = GameObject::Create("Thrower");
  auto* anim = obj->AddComponent<SkeletonAnimation>();
  anim->Initialize(SkeletonData::Load("thrower", error));
  Skeleton& sk = anim->skeleton();
  const int torso = sk.data()->FindBone("torso");
  EXPECT_EQ(sk.skinName(), "character_01");
  EXPECT_EQ(sk.PartColor(torso), Color::white());
  EXPECT_TRUE(sk.SetSkin("character_02"));
  EXPECT_NE(sk.PartColor(torso), Color::white());
  {
    LogCapture log;
    EXPECT_FALSE(sk.SetSkin("character_09"));
    EXPECT_EQ(sk.skinName(), "character_02");
    EXPECT_TRUE(log.Contains("no skin 'character_09'"));
  }
  // Through the camera of the game (half-height 6): a figure at the origin covers the centre.
  auto draw = [&] {
    // A new batch for each call, so the count is that of one draw and not a running total.
    TriangleBatch batch;
    RenderContext ctx{*device, WorldToScreen({0, 0}), batch, RenderPass::World};
    anim->Draw(ctx);
    return batch.TriangleCount();
  };
  EXPECT_GT(draw(), 50);
  sk.SetColor({1, 1, 1, 0});
  EXPECT_EQ(draw(), 0) << "a transparent skeleton draws nothing";
  sk.SetColor({1, 1, 1, 0.5f});
  EXPECT_GT(draw(), 50);
  // The lost look swaps the head, for this skin its own version of the lost head.
  const int head = sk.data()->FindBone("head");
  // No Update runs between SetAnimation and Apply, so the head must already be swapped at time 0.
  // The skin then maps the animation's sprite: "thrower_head_lost" becomes "thrower_head_lost_02".
  anim->state().SetAnimation(0, "lose", true);
  anim->state().Apply(sk);
  EXPECT_EQ(sk.attachment(head), FindSprite("thrower_head_lost_02"));
  anim->state().SetAnimation(0, "idle", true);
  anim->state().Apply(sk);
  EXPECT_EQ(sk.attachment(head), FindSprite("thrower_head_02"));
  // The starting character has no swaps: the animation's own sprites.
  EXPECT_TRUE(sk.SetSkin("character_01"));
  // Run again after the change of skin: nothing of the second skin's mapping may be left on the
  // head.
  anim->state().SetAnimation(0, "lose", true);
  anim->state().Apply(sk);
  EXPECT_EQ(sk.attachment(head), FindSprite("thrower_head_lost"));
  anim->state().SetAnimation(0, "idle", true);
  anim->state().Apply(sk);
  EXPECT_EQ(sk.attachment(head), FindSprite("thrower_head"));
}

TEST(SkeletonData, MalformedFilesAreErrorsNamingTheJsonPath) {
  struct Case {
    const char* json;
    const char* error;
  };
  // Indexes in the paths count from 0: in the rotate keys [[1, 1], [0, 2]] the second goes back in
  // time, so the path ends in /1. A parent must be listed earlier, so "a" is refused although "b"
  // exists further on. An event at 1 s in an animation of 0.5 s is reported against the duration.
  const std::vector<Case> cases = {
      {R"({"bones": [{"name": "root", "sprite": "nope"}]})",
       "/bones/0/sprite: unknown sprite 'nope'"},
      {R"({"bones": [{"name": "root"}, {"name": "a", "parent": "b"}, {"name": "b", "parent": "root"}]})",
       "/bones/1/parent: parent 'b' is not a bone listed before this one"},
      {R"({"bones": [{"name": "root"}, {"name": "root", "parent": "root"}]})",
       "/bones/1/name: a second bone named 'root'"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"arm": {"rotate": [[0, 1]]}}}}})",
       "/animations/a/bones/arm: unknown bone 'arm'"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [[1, 1], [0, 2]]}}}}})",
       "/animations/a/bones/root/rotate/1: keys must be in time order"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"rotate": [[0, 1, "wobbly"]]}}}}})",
       "/animations/a/bones/root/rotate/0: unknown curve 'wobbly'"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"duration": 0.5, "events": [{"name": "e", "time": 1}]}}})",
       "/animations/a/duration: duration is shorter"},
      {R"({"bones": [{"name": "root"}], "animations": {"a": {"bones": {"root": {"translate": [[0, 1]]}}}}})",
       "/animations/a/bones/root/translate/0: expected a key [time, x, y]"},
      {R"({"bones": [{"name": "root"}], "skins": {"s": {"tint": {"root": "blue"}}}})",
       "/skins/s/tint/root"},
      {R"({"bones": [{"name": "root"}], "defaultSkin": "s"})", "/defaultSkin: unknown skin 's'"},
      {R"({"bones": [{"name": "root"}], "slots": []})", "unknown field 'slots'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    std::string error;
    EXPECT_FALSE(SkeletonData::FromJson("bad.json", Json::parse(c.json), error));
    EXPECT_NE(error.find("bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  EXPECT_NE(TemplateError(
                R"({"components": [{"type": "SkeletonAnimation", "skeletonDataAsset": "dragon"}]})")
                .find("/components/0/skeletonDataAsset: skeleton 'dragon' does not load"),
            std::string::npos);
}
}  // namespace
