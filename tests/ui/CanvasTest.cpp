/*
 * Builds canvases with image panels in a test world, feeds pointer presses, moves and releases
 * into it, and checks which object is hit, which handler hears what and when a button clicks. A
 * press goes from the topmost graphic under the pointer up to the nearest object that handles
 * pointers, and that object keeps the drag and the release until the pointer is let go. Input is
 * followed by at least one stepped frame before the results are read. One group of tests builds
 * its objects in code, the other loads a small scene; fill and fade of images are checked at the
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "platform/reflect/TypeRegistry.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/EventTrigger.h"
#include "platform/ui/Image.h"
#include "platform/ui/Outline.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "support/TestWorld.h"

using namespace sd;

namespace {

// The receiver of bound operations.
struct UiProbe : Component {
  int clicks = 0;
  std::vector<std::string> picked;
  void Clicked() { ++clicks; }
  void Picked(GameObject* o) { picked.push_back(o ? o->name() : "null"); }
  // Bindings name their operation as a string, so both methods must be published here to be
  // callable from a button or a trigger.
  static void Describe(TypeBuilder<UiProbe>& t) { SD_OPS(t, Clicked, Picked); }
};

// A pointer handler that writes down what it hears.
struct PointerProbe : Component {
  std::vector<std::string> events;
  PointerEventData last;
  // Makes the object a stop for the press on its way up from the hit graphic. An image without
  // such a component is passed over in favour of its parents.
  bool HandlesPointer() const override { return true; }
  void OnPointerDown(const PointerEventData& e) override { Note("down", e); }
  void OnPointerDrag(const PointerEventData& e) override { Note("drag", e); }
  void OnPointerUp(const PointerEventData& e) override { Note("up", e); }
  void Note(const char* what, const PointerEventData& e) {
    events.push_back(what);
    // Keeps a copy of the latest event, so a test can look at its positions and objects after
    // delivery is over.
    last = e;
  }
  std::string joined() const {
    std::string s;
    for (const auto& e : events) s += (s.empty() ? "" : " ") + e;
    return s;
  }
};

// The middle of the 1080 x 1920 screen and the place of the canvas, so a panel at local (x, y)
// directly under the canvas is centred at kCentre + (x, y).
const Vec2 kCentre{540, 960};

struct CanvasTest : ::testing::Test {
  void SetUp() override {
    // A second registration is avoided because the registry lives on from test to test, while this
    // fixture is made anew for each.
    if (!TypeRegistry::Get().Find("UiProbe")) SD_REGISTER(TypeRegistry::Get(), UiProbe);
    canvas = MakeCanvas("Canvas", 0);
  }

  GameObject* MakeCanvas(const char* name, int sortOrder) {
    GameObject* o = w.scene().CreateObject(name);
    o->AddComponent<RectTransform>();
    // No place or size is set here: the canvas gets both from the screen, which the first test
    // checks.
    o->AddComponent<Canvas>()->sortOrder = sortOrder;
    return o;
  }
  // A rect with an image, `local` pixels from its parent's pivot.
  GameObject* Panel(const char* name, GameObject* parent, Vec2 local, Vec2 size) {
    GameObject* o = w.scene().CreateObject(name, parent);
    o->transform().SetLocalPosition({local.x, local.y, 0});
    o->AddComponent<RectTransform>()->sizeDelta = size;
    o->AddComponent<Image>();
    return o;
  }
  // Press and release both go in before a single frame is stepped, so a tap also covers the case
  // of two pointer changes within one frame.
  void Tap(Vec2 p) {
    w.Down(p);
    w.Up(p);
    w.Frames(1);
  }
  static EventBinding Bind(GameObject* target, const char* op) {
    EventBinding b;
    b.target = target;
    b.op = op;
    return b;
  }

  test::TestWorld w;
  GameObject* canvas = nullptr;
};

TEST_F(CanvasTest, ScreenRectFollowsPivotScaleRotationAndParents) {
  EXPECT_EQ(canvas->transform().position(), Vec3(540, 960, 0));
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->sizeDelta, Vec2(1080, 1920));

  GameObject* group = w.scene().CreateObject("Group", canvas);
  group->transform().SetLocalPosition({100, 0, 0});
  group->transform().SetLocalScale({2, 2, 1});
  GameObject* bar = Panel("Bar", group, {10, 0}, {200, 100});
  auto* rt = bar->GetComponent<RectTransform>();
  rt->pivot = {0, 0};
  EXPECT_EQ(rt->anchoredPosition(), Vec2(10, 0));
  // The group sits at 540 + 100 = 640 and doubles everything below it, so the bar's pivot lands at
  // 640 + 10 * 2 = 660. With the pivot at (0, 0) the rect starts there and measures 400 x 200.
  EXPECT_EQ(rt->screenRect(), (Rect{660, 960, 400, 200}));
  EXPECT_EQ(rt->screenCenter(), Vec2(860, 1060));

  // Turned by 45 degrees about its pivot, a square's bounds grow, but a point
  // inside the bounds and outside the square is no hit.
  GameObject* diamond = Panel("Diamond", canvas, {0, 0}, {100, 100});
  diamond->transform().SetLocalEulerAngles({0, 0, 45});
  auto* drt = diamond->GetComponent<RectTransform>();
  const Rect b = drt->screenRect();
  // Half the diagonal is about 70.7. The point (0, 65) lies within it, while (45, 45) is inside
  // the bounds but has |x| + |y| = 90, beyond the slanted edge.
  EXPECT_NEAR(b.width, 100 * std::sqrt(2.0f), 1e-3);
  EXPECT_TRUE(drt->ContainsScreenPoint(kCentre + Vec2(0, 65)));
  EXPECT_FALSE(drt->ContainsScreenPoint(kCentre + Vec2(45, 45)));

  // Scaled to nothing (a count-in at scale 0): no area, no hit, no fault.
  diamond->transform().SetLocalScale({0, 0, 0});
  EXPECT_FALSE(drt->ContainsScreenPoint(kCentre));
}

TEST_F(CanvasTest, TopmostGraphicTakesThePress) {
  GameObject* over = MakeCanvas("Over", 5);  // made first, drawn last by its order
  // Along x, measured from the centre, A covers -200 to 200, its child -150 to 150, B -100 to 300
  // and D 200 to 300. The probes below are picked from where these ranges overlap or stop doing
  // so.
  GameObject* a = Panel("A", canvas, {0, 0}, {400, 400});
  GameObject* aChild = Panel("AChild", a, {0, 0}, {300, 300});
  GameObject* b = Panel("B", canvas, {100, 0}, {400, 400});
  GameObject* d = Panel("D", over, {250, 0}, {100, 100});

  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(250, 0)), d);  // higher canvas over B
  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(50, 0)), b);   // later sibling over A and its child
  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(-120, 0)), aChild);
  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(-190, 0)), a);
  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(600, 0)), nullptr);

  // The order is changed after the canvas was made and must count at the next raycast: D now lies
  // beneath B.
  over->GetComponent<Canvas>()->sortOrder = -1;
  EXPECT_EQ(EventSystem::Raycast(kCentre + Vec2(250, 0)), b);
}

TEST_F(CanvasTest, GraphicsThatCannotBeHitAreSkipped) {
  GameObject* under = Panel("Under", canvas, {0, 0}, {400, 400});
  GameObject* top = Panel("Top", canvas, {0, 0}, {400, 400});
  auto* img = top->GetComponent<Image>();
  struct Case {
    const char* name;
    std::function<void()> apply, undo;
  };
  const Case cases[] = {
      {"not a pointer target", [&] { img->raycastTarget = false; }, [&] { img->raycastTarget = true; }},
      {"object inactive", [&] { top->SetActive(false); }, [&] { top->SetActive(true); }},
      {"graphic disabled", [&] { img->SetEnabled(false); }, [&] { img->SetEnabled(true); }},
      {"canvas of its own disabled", [&] { canvas->GetComponent<Canvas>()->SetEnabled(false); },
       [&] { canvas->GetComponent<Canvas>()->SetEnabled(true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Run at the start of each round, this also proves that the previous case was undone; a
    // leftover change would make the next result meaningless.
    ASSERT_EQ(EventSystem::Raycast(kCentre), top);
    c.apply();
    // Switching off the canvas takes both panels out, so nothing is left to hit. The other cases
    // remove just the top panel and uncover the one under it.
    EXPECT_EQ(EventSystem::Raycast(kCentre), std::string(c.name) == "canvas of its own disabled" ? nullptr : under);
    c.undo();
  }
  // Fully faded out still catches the press: only the flag lets it through.
  img->SetAlpha(0);
  EXPECT_EQ(EventSystem::Raycast(kCentre), top);
}

TEST_F(CanvasTest, PressReachesTheNearestObjectThatHandlesPointers) {
  GameObject* button = Panel("Button", canvas, {0, 0}, {400, 200});
  auto* handler = button->AddComponent<PointerProbe>();
  GameObject* label = Panel("Label", button, {0, 0}, {300, 100});
  GameObject* badge = Panel("Badge", button, {150, 0}, {60, 60});
  auto* own = badge->AddComponent<PointerProbe>();
  GameObject* inert = Panel("Inert", canvas, {0, 500}, {100, 100});

  Tap(kCentre);  // on the label
  EXPECT_EQ(handler->joined(), "down up");
  EXPECT_EQ(handler->last.pointerPress.get(), button);
  // The event keeps the two roles apart: pointerPress is the object that handles the press,
  // hitObject the graphic the pointer was on.
  EXPECT_EQ(handler->last.hitObject.get(), label);

  // The badge covers 120 to 180 and overlaps the label, which ends at 150. As the later sibling it
  // takes the hit, and its own handler keeps the press from reaching the button.
  Tap(kCentre + Vec2(150, 0));  // on the badge, which has its own handler
  EXPECT_EQ(own->joined(), "down up");
  EXPECT_EQ(handler->events.size(), 2u);

  // A handler that is switched off does not count on the way up.
  handler->SetEnabled(false);
  Tap(kCentre);
  // The label is still what was hit, but with the button's handler off no object above it handles
  // pointers, so the target is null.
  EXPECT_EQ(EventSystem::Get().lastPressHit(), label);
  EXPECT_EQ(EventSystem::Get().lastPressTarget(), nullptr);

  Tap(kCentre + Vec2(0, 500));
  EXPECT_EQ(EventSystem::Get().lastPressHit(), inert);
  EXPECT_EQ(EventSystem::Get().lastPressTarget(), nullptr);
}

TEST_F(CanvasTest, DragsStartOnlyPastTheThreshold) {
  struct Case {
    float threshold;
    std::vector<float> moves;  // x offsets from the press, in order
    std::string heard;
  };
  // The offset is measured from the press, not from the last move. With a threshold of 10, a move
  // to 4 is silent, 10 starts the drag because reaching the threshold is enough, and the return to
  // 1 still drags.
  const Case cases[] = {
      {10, {9.9f}, "down up"},
      {10, {4, 10, 1}, "down drag drag up"},  // once dragging, every move drags
      {50, {30, 49}, "down up"},
      {0, {1}, "down drag up"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heard);
    GameObject* pad = Panel("Pad", canvas, {0, 0}, {1080, 1920});
    auto* probe = pad->AddComponent<PointerProbe>();
    EventSystem::Get().SetDragThreshold(c.threshold);
    w.Down(kCentre);
    w.Frames(1);
    for (float x : c.moves) {
      w.Move(kCentre + Vec2(x, 0));
      w.Frames(1);
    }
    w.Up(kCentre + Vec2(c.moves.back(), 0));
    w.Frames(1);
    EXPECT_EQ(probe->joined(), c.heard);
    // Still the place of the press when read from the release event, however far the pointer
    // moved.
    EXPECT_EQ(probe->last.pressPosition, kCentre);
    // The pad covers the whole screen, so it is removed and a frame stepped before the next round
    // puts a new one in its place.
    Destroy(pad);
    w.Frames(1);
  }
  // The last case left the threshold at 0, where the slightest move is a drag.
  EventSystem::Get().SetDragThreshold(10);
}

TEST_F(CanvasTest, DragEventsCarryPositionsAndDeltas) {
  GameObject* pad = Panel("Pad", canvas, {0, 0}, {1080, 1920});
  auto* probe = pad->AddComponent<PointerProbe>();
  w.Down({100, 100});
  w.Move({130, 100});
  w.Move({130, 140});
  w.Frames(1);
  // Two moves within one frame arrive as two drags; they are not merged into one.
  ASSERT_EQ(probe->joined(), "down drag drag");
  EXPECT_TRUE(probe->last.dragging);
  EXPECT_EQ(probe->last.position, Vec2(130, 140));
  // The delta counts from the previous event: (130, 100) to (130, 140) is (0, 40). Measured from
  // the press it would be (30, 40).
  EXPECT_EQ(probe->last.delta, Vec2(0, 40));
  EXPECT_EQ(probe->last.pressPosition, Vec2(100, 100));
}

TEST_F(CanvasTest, ReleaseGoesToThePressOwnerWhereverItHappens) {
  GameObject* probeObj = w.scene().CreateObject("Probe");
  auto* probe = probeObj->AddComponent<UiProbe>();
  GameObject* a = Panel("A", canvas, {-300, 0}, {200, 200});
  GameObject* b = Panel("B", canvas, {300, 0}, {200, 200});
  auto* pa = a->AddComponent<PointerProbe>();
  auto* pb = b->AddComponent<PointerProbe>();
  // Both buttons report to the same counter, so a click on the wrong one would be noticed too.
  a->AddComponent<Button>()->onClick.push_back(Bind(probeObj, "Clicked"));
  b->AddComponent<Button>()->onClick.push_back(Bind(probeObj, "Clicked"));

  w.Down(kCentre + Vec2(-300, 0));
  w.Move(kCentre + Vec2(300, 0));
  w.Up(kCentre + Vec2(300, 0));
  w.Frames(1);
  EXPECT_EQ(pa->joined(), "down drag up");
  // The release goes to A, which owns the press, yet its hitObject names B, the graphic under the
  // pointer at that moment.
  EXPECT_EQ(pa->last.hitObject.get(), b);
  EXPECT_TRUE(pb->events.empty());
  EXPECT_EQ(probe->clicks, 0);  // released off the pressed button: no click

  // The pressed object goes away mid-press: the release finds nobody, quietly.
  w.Down(kCentre + Vec2(-300, 0));
  w.Frames(1);
  // Destroyed between press and release, while the event system still holds the press. The release
  // must clear the held state without calling into the removed object.
  Destroy(a);
  w.Up(kCentre + Vec2(-300, 0));
  w.Frames(1);
  EXPECT_FALSE(EventSystem::Get().pointerHeld());
  EXPECT_EQ(probe->clicks, 0);

  // A second press while one is held ends the first without a click.
  w.Down(kCentre + Vec2(300, 0));
  w.Down(kCentre + Vec2(300, 0));
  w.Up(kCentre + Vec2(300, 0));
  w.Frames(1);
  // The first "up" was never sent by the test: the second press makes the system close the first
  // one. Only the later pair ends in a click.
  EXPECT_EQ(pb->joined(), "down up down up");
  EXPECT_EQ(probe->clicks, 1);
}

// A small scene file: a button with a label, an event trigger and a filled meter.
struct CanvasSceneTest : ::testing::Test {
  void SetUp() override {
    // Must come before LoadScene, because the scene brings its own UiProbe and the loader has to
    // know the type by then.
    if (!TypeRegistry::Get().Find("UiProbe")) SD_REGISTER(TypeRegistry::Get(), UiProbe);
    w.LoadScene();
    // The scene owns the probe; this pointer is valid as long as the world keeps that object.
    probe = w.scene().Find("Probe")->GetComponent<UiProbe>();
  }
  test::TestWorld w{test::Fixture("ui/fixtures/canvas")};
  UiProbe* probe = nullptr;
};

TEST_F(CanvasSceneTest, ButtonClickInvokesItsBoundOperationByName) {
  GameObject* play = w.scene().Find("Canvas/Play");
  auto* button = play->GetComponent<Button>();
  const Vec2 onLabel = w.scene().Find("Canvas/Play/Label")->GetComponent<RectTransform>()->screenCenter();
  EXPECT_EQ(onLabel, Vec2(540, 660));
  EXPECT_NE(play->GetComponent<Image>(), nullptr);  // a rounded image is an image

  w.Down(onLabel);
  w.Up(onLabel);
  w.Frames(1);
  EXPECT_EQ(probe->clicks, 1);
  EXPECT_EQ(EventSystem::Get().lastPressHit(), play);  // a text is no pointer target unless asked

  // A press on the button, released after a drag still over it: a click.
  w.Down(onLabel);
  // 150 pixels is far enough to start a drag. The click depends on where the pointer is released,
  // not on whether it was dragged in between.
  w.Move(onLabel + Vec2(150, 0));
  w.Up(onLabel + Vec2(150, 0));
  w.Frames(1);
  EXPECT_EQ(probe->clicks, 2);

  // Switching off interactable blocks the click from the pointer and from Click(), which then
  // returns false. The button remains the press target, so the press does not fall through to
  // something behind it.
  button->interactable = false;
  w.Down(onLabel);
  w.Up(onLabel);
  w.Frames(1);
  EXPECT_EQ(probe->clicks, 2);
  EXPECT_FALSE(button->Click());
  EXPECT_EQ(EventSystem::Get().lastPressTarget(), play);  // still catches the press

  button->interactable = true;
  EXPECT_TRUE(button->Click());
  EXPECT_EQ(probe->clicks, 3);
}

TEST_F(CanvasSceneTest, EventTriggerHandsThePressedObjectToItsOperation) {
  const Vec2 p = w.scene().Find("Canvas/Picker")->GetComponent<RectTransform>()->screenCenter();
  w.Down(p);
  w.Frames(1);
  // The trigger fires on the press alone, with no release sent, and passes the pressed object as
  // the argument of Picked.
  EXPECT_EQ(probe->picked, std::vector<std::string>{"Picker"});
}

TEST_F(CanvasSceneTest, TemplateFieldsLoadAsWritten) {
  auto* text = w.scene().Find("Canvas/Play/Label")->GetComponent<Text>();
  EXPECT_EQ(text->Lines(), (std::vector<std::string>{"PLAY", "NOW"}));
  EXPECT_EQ(text->fontSize, 80);
  EXPECT_EQ(text->horizontalAlignment(), 2);
  EXPECT_EQ(text->verticalAlignment(), 2);
  EXPECT_TRUE(text->bold);
  EXPECT_EQ(w.scene().Find("Canvas/Play/Label")->GetComponent<Outline>()->effectDistance, Vec2(2, -2));

  auto* meter = w.scene().Find("Canvas/Meter")->GetComponent<Image>();
  EXPECT_EQ(meter->type, ImageType::Filled);
  EXPECT_EQ(meter->fillMethod, FillMethod::Radial360);
  // The limits of 0 and 1 hold for loaded values as well, not just for those passed to
  // SetFillAmount.
  EXPECT_EQ(meter->fillAmount(), 1.0f);  // 2.5 in the file
  EXPECT_EQ(meter->GetComponent<RectTransform>()->screenRect(), (Rect{540, 1540, 600, 40}));
}

TEST_F(CanvasTest, FillAmountStaysWithinZeroToOne) {
  auto* img = Panel("Meter", canvas, {0, 0}, {100, 10})->GetComponent<Image>();
  // NaN needs its own case because every ordered comparison with it is false, so a plain clamp can
  // let it through. It must come out as 0.
  const std::pair<float, float> cases[] = {
      {-0.5f, 0}, {0.3f, 0.3f}, {1.7f, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}};
  for (auto [in, out] : cases) {
    img->SetFillAmount(in);
    EXPECT_EQ(img->fillAmount(), out) << in;
  }
}

TEST_F(CanvasTest, CrossFadeAlphaRunsOnGameTimeAndIsReplaced) {
  auto* img = Panel("Cover", canvas, {0, 0}, {100, 100})->GetComponent<Image>();
  img->color = Color(1, 0, 0, 0.8f);
  img->CrossFadeAlpha(0, 0.3f);
  w.Frames(3);  // 0.1 s
  // 0.3 s are 9 frames, so after 3 of them a third of the way from 1 to 0 is done. The drawn alpha
  // is the colour's own times the fade: 0.8 * 2/3, about 0.53.
  EXPECT_NEAR(img->fadeAlpha(), 2 / 3.0f, 1e-4);
  EXPECT_NEAR(img->drawnColor().a, 0.8f * 2 / 3.0f, 1e-4);
  EXPECT_FLOAT_EQ(img->color.a, 0.8f);  // the colour keeps its own alpha

  img->CrossFadeAlpha(1, 0.3f);  // from where it is now
  w.Frames(3);
  // The new fade starts at 2/3 with 1/3 left to go. A third of its time adds 1/9, which makes 7/9.
  EXPECT_NEAR(img->fadeAlpha(), 2 / 3.0f + 1 / 9.0f, 1e-4);

  img->SetAlpha(0.25f);  // 0 s replaces the running fade
  // More than the 6 frames the replaced fade had left, so it would have pulled the alpha away from
  // 0.25 if it were still running.
  w.Frames(10);
  EXPECT_FALSE(img->fading());
  EXPECT_FLOAT_EQ(img->fadeAlpha(), 0.25f);

  // Paused while hidden, finished on time once shown.
  img->CrossFadeAlpha(1, 0.2f);
  img->gameObject().SetActive(false);
  w.Frames(20);
  EXPECT_FLOAT_EQ(img->fadeAlpha(), 0.25f);
  img->gameObject().SetActive(true);
  // 0.2 s are exactly 6 frames. The fade can finish here only if it neither advanced during the 20
  // hidden frames nor lost time on being shown again.
  w.Frames(6);
  EXPECT_FLOAT_EQ(img->fadeAlpha(), 1);
  EXPECT_FALSE(img->fading());
}

}  // namespace
