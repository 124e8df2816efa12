/*
 * Loads JSON templates and scenes from a temporary content folder, copies them with Instantiate,
 * and checks the resulting objects, references, bindings and error texts. A test writes its files
 * first and then loads them, as a rule through the fixture's engine. The engine's asset database
 * keeps what it has built, so a file rewritten after that is seen only by a new engine or
 * database. References are compared by address, which tells a copy's own object from the
 * template's object of the same name. Failures arrive as sd::LoadError, and most expected messages
 * are compared in full.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CoreTestTypes.h"
#include "platform/assets/Instantiate.h"

using namespace sd;
using namespace coretest;
namespace fs = std::filesystem;

namespace {

// A content folder of its own per test, filled from strings.
class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterCoreTestTypes();
    // The process id and the test's name are both in the folder name, so tests run at the same
    // time in separate processes do not overwrite each other's files.
    root = fs::path(::testing::TempDir()) / ("sd_templates_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by an interrupted run could have the same name; its
    // old files must not be found by this test.
    fs::remove_all(root);
    fs::create_directories(root / "content");
    engine = std::make_unique<Engine>(EngineOptions{root / "content"});
  }
  void TearDown() override {
    // The engine goes first, so that it and its prototypes are gone before the folder they were
    // read from.
    engine.reset();
    fs::remove_all(root);
  }
  void Write(const std::string& rel, const std::string& text) {
    const fs::path p = root / "content" / rel;
    // Needed for names such as "prefabs/part.json", since opening a file stream does not create
    // folders. For a plain name the parent is the content folder itself, and the call changes
    // nothing.
    fs::create_directories(p.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the next load. An existing file is replaced, which the case loops rely on when they
    // reuse one file name.
    std::ofstream(p) << text;
  }
  // Gives the message of a failed load, or an empty string when the load succeeds, so comparing
  // with an expected message also catches a fault that was let through. Any other kind of
  // exception passes on and fails the test. Within the fixture the plain name LoadError means this
  // method, which is why the exception is written with its namespace.
  std::string LoadError(const std::string& rel) {
    try {
      engine->assets().LoadTemplate(rel);
    } catch (const sd::LoadError& e) {
      return e.what();
    }
    return "";
  }
  fs::path root;
  std::unique_ptr<Engine> engine;
};

TEST_F(TemplateTest, MalformedInputStopsWithOneMessage) {
  struct Case {
    const char* name;
    const char* json;
    const char* message;  // the whole message: file, JSON path, reason
  };
  // Positions in the messages count from the start of the input and from index 0 in lists. The
  // broken JSON has 14 characters, so its fault is at column 15, just past the end; the list [1,
  // true] fails at /ints/1, its second element. Keys in a path are escaped as in a JSON Pointer,
  // "~" as "~0" and "/" as "~1", so "A/~B" appears as "A~1~0B" in the path but unchanged in the
  // reason.
  const Case cases[] = {
      {"broken JSON", R"({"name": "A", )",
       "t.json: /: malformed JSON: parse error at line 1, column 15: syntax error while parsing object key - "
       "unexpected end of input; expected string literal"},
      {"unknown type", R"({"components": [{"type": "NoSuchType"}]})",
       "t.json: /components/0/type: unknown component type \"NoSuchType\""},
      {"unknown field", R"({"components": [{"type": "TestHolder", "nope": 1}]})",
       "t.json: /components/0/nope: unknown field \"nope\" of TestHolder"},
      {"wrong value type", R"({"components": [{"type": "TestHolder", "i": "seven"}]})",
       "t.json: /components/0/i: expected a whole number, found a string"},
      {"float for int", R"({"components": [{"type": "TestHolder", "i": 1.5}]})",
       "t.json: /components/0/i: expected a whole number, found a number"},
      {"wrong list element", R"({"components": [{"type": "TestHolder", "ints": [1, true]}]})",
       "t.json: /components/0/ints/1: expected a whole number, found true/false"},
      {"dangling id", R"({"components": [{"type": "TestHolder", "other": "#ghost"}]})",
       "t.json: /components/0/other: dangling reference \"#ghost\": no object has the id \"ghost\""},
      {"dangling path", R"({"components": [{"type": "TestHolder", "other": "Kid/Grandkid"}]})",
       "t.json: /components/0/other: dangling reference \"Kid/Grandkid\": no object at that path"},
      {"wrong component", R"({"children": [{"name": "Kid"}], "components": [{"type": "TestHolder", "peer": "Kid"}]})",
       "t.json: /components/0/peer: dangling reference \"Kid\": Kid has no TestHolder"},
      {"missing file", R"({"children": [{"template": "nothere.json"}]})",
       "t.json: /children/0/template: missing file \"nothere.json\""},
      {"leaves content", R"({"children": [{"template": "../secret.json"}]})",
       "t.json: /children/0/template: \"../secret.json\" leaves content/"},
      {"absolute path", R"({"children": [{"template": "/etc/passwd"}]})",
       "t.json: /children/0/template: \"/etc/passwd\" is an absolute path; files are named relative to content/"},
      {"includes itself", R"({"children": [{"template": "t.json"}]})",
       "t.json: /children/0/template: templates include each other: t.json -> t.json"},
      {"duplicate id", R"({"children": [{"id": "a"}, {"id": "a"}]})",
       "t.json: /children/1/id: the id \"a\" is used twice"},
      {"unknown key", R"({"nmae": "typo"})", "t.json: /nmae: unknown key \"nmae\" of an object"},
      {"bad layer", R"({"layer": 40})", "t.json: /layer: a layer is 0 to 31"},
      {"binding to nothing", R"({"components": [{"type": "TestHolder", "onFire": [{"target": ".", "op": "Nope"}]}]})",
       "t.json: /components/0/onFire/0/op: t has no component with an operation \"Nope\""},
      {"binding argument",
       R"({"components": [{"type": "TestReceiver"}, {"type": "TestHolder", "onFire": [{"target": ".", "op": "WithInt", "args": ["x"]}]}]})",
       "t.json: /components/1/onFire/0/args/0: \"WithInt\" takes int here, not string"},
      {"bad override", R"({"children": [{"template": "ok.json", "set": {"TestHolder.nope": 1}}]})",
       "t.json: /children/0/set/TestHolder.nope: unknown field \"nope\" of TestHolder"},
      {"key with / and ~", R"({"children": [{"template": "ok.json", "set": {"A/~B:TestHolder.i": 1}}]})",
       "t.json: /children/0/set/A~1~0B:TestHolder.i: no object \"A/~B\" in the template"},
      {"bad colour", R"({"components": [{"type": "TestHolder", "c": "#12345"}]})",
       "t.json: /components/0/c: expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", found \"#12345\""},
  };
  // The override cases include this valid template, so the only fault left in them is the key
  // under "set".
  Write("ok.json", R"({"name": "Ok", "components": [{"type": "TestHolder"}]})");
  for (const Case& c : cases) {
    // The old engine is destroyed before the new one is made; assigning alone would construct the
    // second while the first still exists.
    engine.reset();
    engine = std::make_unique<Engine>(EngineOptions{root / "content"});  // a fresh cache per case
    std::string text = c.json;
    // The message for this case calls the object "t", so the name is put into the JSON. substr(1)
    // drops the opening brace, which the new prefix supplies again: {"components": ...} becomes
    // {"name": "t", "components": ...}.
    if (std::string(c.name) == "binding to nothing") text = R"({"name": "t", )" + text.substr(1);
    Write("t.json", text);
    EXPECT_EQ(LoadError("t.json"), c.message) << c.name;
  }
}

TEST_F(TemplateTest, ValuesOfEveryFieldTypeLoad) {
  // The references show each way to name a target: "Kid" is a path below the object, "." the
  // object itself, and "#k:TestHolder" an id followed by a component type. They all stand before
  // the child in the text, so they can be resolved only once the child exists.
  Write("all.json", R"({
    // comments are allowed
    "name": "All", "tag": "Tagged", "layer": 5, "position": [1, 2, 3], "rotation": [0, 90, 0], "scale": 2,
    "components": [{"type": "TestHolder", "b": true, "i": -4, "f": 2.5, "s": "hi", "v": [1, 2, 3],
                    "c": "#FF000080", "q": [0, 0, 45], "ints": [3, 1, 2], "other": "Kid",
                    "peer": "#k:TestHolder", "many": ["Kid", ".", null]}],
    "children": [{"name": "Kid", "id": "k", "active": false, "components": [{"type": "TestHolder", "enabled": false}]}]
  })");
  GameObject* proto = engine->assets().LoadTemplate("all.json");
  auto* h = proto->GetComponent<TestHolder>();
  ASSERT_NE(h, nullptr);
  EXPECT_TRUE(h->b);
  EXPECT_EQ(h->i, -4);
  EXPECT_FLOAT_EQ(h->f, 2.5f);
  EXPECT_EQ(h->s, "hi");
  EXPECT_EQ(h->v, Vec3(1, 2, 3));
  EXPECT_NEAR(h->c.r, 1, 1e-6);
  // The last two digits of "#FF000080" are alpha: hexadecimal 80 is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(h->c.a, 128 / 255.0f, 1e-6);
  // The angle goes from degrees to a quaternion and back, so it is compared with a wider tolerance
  // than the colour.
  EXPECT_NEAR(math::ToEuler(h->q).z, 45, 1e-3);
  EXPECT_EQ(h->ints, (std::vector<int>{3, 1, 2}));
  GameObject* kid = proto->GetChild(0);
  EXPECT_EQ(h->other.get(), kid);
  EXPECT_EQ(h->peer.get(), kid->GetComponent<TestHolder>());
  // A null in the list keeps its place as an empty reference, so the count is three and not two.
  ASSERT_EQ(h->many.size(), 3u);
  EXPECT_EQ(h->many[1].get(), proto);
  EXPECT_FALSE(h->many[2]);
  EXPECT_EQ(proto->tag(), "Tagged");
  EXPECT_EQ(proto->layer(), 5);
  EXPECT_FALSE(kid->activeSelf());
  EXPECT_FALSE(kid->GetComponent<TestHolder>()->enabled());
  // A single number for the scale applies to all three axes.
  EXPECT_EQ(proto->transform().localScale(), Vec3(2));
}

TEST_F(TemplateTest, InstantiationRemapsInternalReferencesAndKeepsExternalOnes) {
  Write("prefab.json", R"({"name": "P", "components": [{"type": "TestHolder", "other": "Kid", "peer": ".",
                          "onFire": [{"target": "Kid", "type": "TestReceiver", "op": "WithObject", "args": [{"ref": "."}]}]}],
                          "children": [{"name": "Kid", "components": [{"type": "TestReceiver"}]}]})");
  GameObject* proto = engine->assets().LoadTemplate("prefab.json");
  GameObject* outside = engine->scene().CreateObject("Outside");
  auto* protoHolder = proto->GetComponent<TestHolder>();
  protoHolder->many.push_back(outside);  // a reference to something outside the copied tree
  // Differs from the default of 7, so the check on the copy can tell a fresh value from a copied
  // one.
  protoHolder->notDescribed = 99;

  GameObject* a = Instantiate(*proto, nullptr, Vec3(5, 0, 0), Quat(1, 0, 0, 0));
  // A second copy of the same prototype, to show that the copies share neither children nor
  // bindings.
  GameObject* b = Instantiate(*proto);
  auto* ha = a->GetComponent<TestHolder>();
  auto* hb = b->GetComponent<TestHolder>();
  EXPECT_EQ(ha->other.get(), a->GetChild(0));
  EXPECT_EQ(hb->other.get(), b->GetChild(0));
  EXPECT_EQ(ha->peer.get(), ha);
  EXPECT_EQ(ha->many.at(0).get(), outside);
  EXPECT_EQ(ha->notDescribed, 7);  // fields not described start at their defaults
  EXPECT_EQ(a->transform().position(), Vec3(5, 0, 0));
  // A prototype belongs to no scene, while its copies are placed in the engine's.
  EXPECT_TRUE(proto->scene() == nullptr && a->scene() == &engine->scene());

  // The copied binding targets the copy's child and passes the copy itself.
  ASSERT_EQ(ha->onFire.size(), 1u);
  InvokeAll(ha->onFire);
  EXPECT_EQ(a->GetChild(0)->GetComponent<TestReceiver>()->calls, std::vector<std::string>{"WithObject P"});
  // Only the list of the first copy was invoked, so an entry here would mean that its binding
  // reached into the second copy.
  EXPECT_TRUE(b->GetChild(0)->GetComponent<TestReceiver>()->calls.empty());

  // Copying a live object is the same path.
  GameObject* c = Instantiate(*a, outside);
  EXPECT_EQ(c->GetComponent<TestHolder>()->other.get(), c->GetChild(0));
  EXPECT_EQ(c->parent(), outside);

  // Copies keep the name, tag and layer; renaming or retagging one copy leaves
  // the template and the other copies as they were.
  proto->GetChild(0)->SetTag("Player");
  proto->GetChild(0)->SetLayer(5);
  // Made after the prototype's child was retagged, so it starts with "Player" and layer 5 before
  // its own changes below.
  GameObject* d = Instantiate(*proto);
  d->SetName("Renamed");
  d->GetChild(0)->SetTag("Enemy");
  // Copied after the other copy was renamed and retagged. If those changes had written through to
  // the prototype, this copy would show them.
  GameObject* e = Instantiate(*proto);
  EXPECT_EQ(d->name(), "Renamed");
  EXPECT_TRUE(d->GetChild(0)->CompareTag("Enemy"));
  EXPECT_EQ(d->GetChild(0)->layer(), 5);
  for (const GameObject* o : {proto, e}) {
    EXPECT_EQ(o->name(), "P");
    EXPECT_EQ(o->GetChild(0)->name(), "Kid");
    EXPECT_TRUE(o->GetChild(0)->CompareTag("Player"));
    EXPECT_EQ(o->GetChild(0)->layer(), 5);
  }
  // This copy was made before the prototype's child was retagged, and later changes to the
  // prototype do not reach it.
  EXPECT_EQ(a->GetChild(0)->tag(), "Untagged");
  EXPECT_EQ(engine->scene().Find("Renamed"), d);
}

// A large tree (its copy looks references up in order, not by a scan):
// every reference inside lands on the copy's own object, in any direction.
TEST_F(TemplateTest, ALargeCopyRemapsEveryInternalReference) {
  constexpr int kDepth = 60;
  GameObject* outside = engine->scene().CreateObject("Outside");
  std::vector<GameObject*> chain;
  for (int i = 0; i < kDepth; ++i) {
    // The argument is evaluated before push_back adds the new node, so chain.back() is the
    // previous node and becomes the parent. The first node has no parent, and the condition keeps
    // back() from being called on an empty vector.
    chain.push_back(engine->scene().CreateObject("Node" + std::to_string(i), i ? chain.back() : nullptr));
    chain.back()->AddComponent<TestHolder>();
  }
  // A second loop, because the references point forward as well as back: node 0 refers to nodes 1
  // and 59, which must already exist with their components.
  for (int i = 0; i < kDepth; ++i) {
    auto* h = chain[i]->GetComponent<TestHolder>();
    h->other = chain[(i + 1) % kDepth];                           // down, and the last one back to the root
    h->peer = chain[kDepth - 1 - i]->GetComponent<TestHolder>();  // mirrored across the chain
    // 7 and 60 have no common factor, so the middle entry hits each node exactly once over the
    // loop; for i = 9 it is 63 % 60 = 3.
    h->many = {outside, chain[(i * 7) % kDepth], chain[i]};
  }
  GameObject* copy = Instantiate(*chain.front());
  std::vector<GameObject*> copied = {copy};
  while (copied.back()->childCount()) copied.push_back(copied.back()->GetChild(0));
  // Must hold before the loop below, which indexes the copied nodes up to kDepth - 1.
  ASSERT_EQ(copied.size(), size_t(kDepth));
  for (int i = 0; i < kDepth; ++i) {
    SCOPED_TRACE(i);
    auto* h = copied[i]->GetComponent<TestHolder>();
    EXPECT_EQ(h->other.get(), copied[(i + 1) % kDepth]);
    EXPECT_EQ(h->peer.get(), copied[kDepth - 1 - i]->GetComponent<TestHolder>());
    ASSERT_EQ(h->many.size(), 3u);
    EXPECT_EQ(h->many[0].get(), outside);
    EXPECT_EQ(h->many[1].get(), copied[(i * 7) % kDepth]);
    EXPECT_EQ(h->many[2].get(), copied[i]);
  }

  // Wide, with its children in the reverse of the order they were made, so
  // the copy's entries come in no order of their sources (and are many
  // enough to be sorted as a level's are).
  constexpr int kWide = 700;
  GameObject* wide = engine->scene().CreateObject("Wide");
  std::vector<GameObject*> kids;
  for (int i = 0; i < kWide; ++i) {
    kids.push_back(engine->scene().CreateObject("Kid" + std::to_string(i), wide));
    kids.back()->AddComponent<TestHolder>();
    // Each new child moves to the front, so the order ends up reversed: Kid0 is at index 699 and
    // Kid699 at index 0.
    kids.back()->SetSiblingIndex(0);
  }
  for (int i = 0; i < kWide; ++i) {
    auto* h = kids[i]->GetComponent<TestHolder>();
    // 37 and 700 have no common factor, so each child is the target exactly once, in a scattered
    // order: Kid0 refers to Kid11, and Kid20 to 751 % 700 = Kid51.
    h->other = kids[(i * 37 + 11) % kWide];
    h->peer = kids[kWide - 1 - i]->GetComponent<TestHolder>();
    h->many = {wide, outside};
  }
  GameObject* wideCopy = Instantiate(*wide);
  ASSERT_EQ(wideCopy->childCount(), kWide);
  // Turns a child's creation number into its place in the reversed order, so copyOf(0) is the
  // child at index 699. The expected targets can then use the same formulas as the setup.
  const auto copyOf = [&](int i) { return wideCopy->GetChild(kWide - 1 - i); };
  for (int i = 0; i < kWide; ++i) {
    auto* h = copyOf(i)->GetComponent<TestHolder>();
    // An assertion ends the test at the first wrong reference instead of reporting up to 700 of
    // them.
    ASSERT_EQ(h->other.get(), copyOf((i * 37 + 11) % kWide)) << i;
    ASSERT_EQ(h->peer.get(), copyOf(kWide - 1 - i)->GetComponent<TestHolder>()) << i;
    ASSERT_EQ(h->many.size(), 2u);
    ASSERT_EQ(h->many[0].get(), wideCopy) << i;
    ASSERT_EQ(h->many[1].get(), outside) << i;
  }
}

TEST_F(TemplateTest, NestedTemplatesTakeOverrides) {
  Write("prefabs/part.json", R"({"name": "Part", "components": [{"type": "TestHolder", "i": 1, "s": "base"}],
                                  "children": [{"name": "Inner", "components": [{"type": "TestHolder", "i": 2}]}]})");
  // Keys under "set" are read from the root of the included template: "TestHolder.i" is a field of
  // that root, "Inner:TestHolder.s" one of its child. The value "#second" uses an id of the outer
  // file, given only in the next entry, so an override can refer to objects outside the part it
  // changes.
  Write("level.json", R"({"name": "Level", "children": [
      {"template": "prefabs/part.json", "name": "First", "id": "first", "position": [0, 0, 10],
       "set": {"TestHolder.i": 5, "Inner:TestHolder.s": "inner", "TestHolder.other": "#second"}},
      {"template": "prefabs/part.json", "name": "Second", "id": "second",
       "children": [{"name": "Extra"}]}]})");
  GameObject* proto = engine->assets().LoadTemplate("level.json");
  GameObject* first = proto->GetChild(0);
  GameObject* second = proto->GetChild(1);
  EXPECT_EQ(first->name(), "First");
  EXPECT_EQ(first->GetComponent<TestHolder>()->i, 5);
  EXPECT_EQ(first->GetComponent<TestHolder>()->s, "base");
  EXPECT_EQ(first->Find("Inner")->GetComponent<TestHolder>()->s, "inner");
  EXPECT_EQ(first->GetComponent<TestHolder>()->other.get(), second);
  // The override on the first use does not leak into the second, which keeps the part's own value.
  EXPECT_EQ(second->GetComponent<TestHolder>()->i, 1);
  // Children given beside "template" are added to those of the part: Inner and Extra.
  EXPECT_EQ(second->childCount(), 2);
  EXPECT_EQ(first->transform().localPosition(), Vec3(0, 0, 10));
}

TEST_F(TemplateTest, BoundOperationsTakeEachArgumentType) {
  // WithFloat is bound twice because a whole number is accepted where a float is taken; the
  // reverse, 1.5 for an int, is refused for fields in the malformed input test. A target may hold
  // several components, and "type" says which one is meant, though most entries here leave it out.
  Write("b.json", R"({"name": "Root", "components": [{"type": "TestReceiver"}, {"type": "TestHolder", "onFire": [
      {"target": ".", "op": "Plain"},
      {"target": ".", "op": "WithBool", "args": [true]},
      {"target": ".", "op": "WithInt", "args": [3]},
      {"target": ".", "op": "WithFloat", "args": [0.25]},
      {"target": ".", "op": "WithFloat", "args": [2]},
      {"target": ".", "op": "WithString", "args": ["hello"]},
      {"target": ".", "op": "WithObject", "args": [{"ref": "Kid"}]},
      {"target": ".", "op": "WithComponent", "args": [{"ref": "Kid:TestHolder"}]},
      {"target": ".", "type": "TestReceiver", "op": "Two", "args": [1, 1.5]}]}],
    "children": [{"name": "Kid", "components": [{"type": "TestHolder"}]}]})");
  GameObject* obj = Instantiate(*engine->assets().LoadTemplate("b.json"));
  InvokeAll(obj->GetComponent<TestHolder>()->onFire);
  // The receiver notes each call as it comes, so this also checks that bindings run in the order
  // they are listed.
  EXPECT_EQ(obj->GetComponent<TestReceiver>()->calls,
            (std::vector<std::string>{"Plain", "WithBool true", "WithInt 3", "WithFloat 0.25", "WithFloat 2",
                                      "WithString hello", "WithObject Kid", "WithComponent Kid", "Two 1 1.5"}));
  // By name, and as a message to every component of an object.
  auto* r = obj->GetComponent<TestReceiver>();
  r->calls.clear();
  EXPECT_TRUE(CallOperation(*r, "WithInt", std::vector<Value>{Value(9)}));
  EXPECT_TRUE(SendMessage(*obj, "Plain"));
  // The result tells whether a component took the message; an unknown name gives false and no
  // exception.
  EXPECT_FALSE(SendMessage(*obj, "Nobody"));
  EXPECT_EQ(r->calls, (std::vector<std::string>{"WithInt 9", "Plain"}));
}

TEST_F(TemplateTest, ScenesResolveReferencesAcrossRoots) {
  // A leading "/" starts at the roots of the scene, not at the object holding the field. A needs
  // it because B is another root, and one that comes later in the file.
  Write("scene.json", R"({"settings": {"fixedTimestep": 0.01}, "objects": [
      {"name": "A", "components": [{"type": "TestHolder", "other": "/B/Kid"}]},
      {"name": "B", "children": [{"name": "Kid"}]}]})");
  engine->LoadScene("scene.json");
  GameObject* a = engine->scene().Find("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->GetComponent<TestHolder>()->other.get(), engine->scene().Find("B/Kid"));
  EXPECT_FLOAT_EQ(engine->fixedDeltaTime(), 0.01f);
}

TEST_F(TemplateTest, AScenesBuiltOnAnotherOverridesFieldsActivityAndSettings) {
  Write("scene.json", R"({"settings": {"fixedTimestep": 0.01, "sky": "Day"}, "objects": [
      {"name": "A", "components": [{"type": "TestHolder", "i": 1, "s": "main", "other": "/B/Kid"}]},
      {"name": "B", "children": [{"name": "Kid"}, {"name": "Panel", "active": false}]}]})");
  // The base is named relative to the content folder, not to the folder of the variant. A key
  // without a type, such as "B/Panel:active", sets a property of the object itself.
  Write("scenes/variant.json", R"({"base": "scene.json", "settings": {"fixedTimestep": 0.04},
      "set": {"A:TestHolder.i": 2, "B/Panel:active": true, "A:TestHolder.many": ["/B/Panel"]}})");
  // This gives the file's settings and container without touching the running scene; the engine's
  // LoadScene below puts the objects into it.
  const SceneFile variant = engine->assets().LoadScene("scenes/variant.json");
  EXPECT_EQ((*variant.settings)["fixedTimestep"], 0.04);
  EXPECT_EQ((*variant.settings)["sky"], "Day") << "settings not given are the base's";
  engine->LoadScene("scenes/variant.json");
  GameObject* a = engine->scene().Find("A");
  ASSERT_NE(a, nullptr);
  const TestHolder& h = *a->GetComponent<TestHolder>();
  EXPECT_EQ(h.i, 2);
  EXPECT_EQ(h.s, "main");
  EXPECT_EQ(h.other.get(), engine->scene().Find("B/Kid")) << "references of the base point into the copy";
  ASSERT_EQ(h.many.size(), 1u);
  EXPECT_EQ(h.many[0].get(), engine->scene().Find("B/Panel"));
  EXPECT_TRUE(engine->scene().Find("B/Panel")->activeSelf());
  EXPECT_EQ(engine->assets().LoadScene("scene.json").container->GetChild(0)->GetComponent<TestHolder>()->i, 1)
      << "the base itself is unchanged";

  struct Case {
    const char* json;
    const char* message;
  };
  // An error inside a base is wrapped in the message of the file that names it, so both places can
  // be read from it. The last case has an empty message, which means that only the start of the
  // text is compared.
  const Case cases[] = {
      {R"({"base": "scene.json", "objects": []})",
       "bad.json: /objects: unknown key \"objects\" of a scene built on another"},
      {R"({"base": 3})", "bad.json: /base: the base is a scene file name"},
      {R"({"base": "bad.json"})",
       "bad.json: /base: the base scene \"bad.json\" cannot be loaded: bad.json: /base: scenes are built on each "
       "other: "
       "bad.json -> bad.json"},
      {R"({"base": "../x.json"})",
       "bad.json: /base: the base scene \"../x.json\" cannot be loaded: ../x.json: /: \"../x.json\" leaves content/"},
      {R"({"base": "scene.json", "set": {"C:TestHolder.i": 1}})",
       "bad.json: /set/C:TestHolder.i: no object \"C\" in the template"},
      {R"({"base": "scene.json", "set": {"A:TestHolder.i": "x"}})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // The cases all write to bad.json, so a database that remembered an earlier one could answer
    // with the wrong content.
    AssetDatabase fresh(root / "content");  // nothing cached between the cases
    Write("bad.json", c.json);
    std::string message;
    try {
      fresh.LoadScene("bad.json");
    } catch (const sd::LoadError& e) {
      message = e.what();
    }
    // rfind with position 0 can match only at the very start, so the result is 0 exactly when the
    // message begins with that prefix.
    if (*c.message)
      EXPECT_EQ(message, c.message);
    else
      EXPECT_EQ(message.rfind("bad.json: /set/A:TestHolder.i: ", 0), 0u) << message;
  }
}

}  // namespace

// A built file is not read again: its document is let go once its prototype
// exists, and what it was (scene or template) is remembered with the prototype.
TEST_F(TemplateTest, BuiltFilesAreNotReadAgain) {
  Write("scene.json", R"({"settings": {"fixedTimestep": 0.02}, "objects": [{"name": "A"}]})");
  Write("scenes/variant.json", R"({"base": "scene.json", "settings": {"sky": "Day"}})");
  Write("t.json", R"({"name": "T", "children": [{"template": "kid.json"}]})");
  Write("kid.json", R"({"name": "Kid", "tag": "Player"})");
  AssetDatabase& db = engine->assets();
  // A weak pointer watches the document without keeping it alive; a shared one would stop it from
  // ever being freed and defeat the check below.
  const std::weak_ptr<const Json> doc = db.ReadJson("t.json");
  GameObject* t = db.LoadTemplate("t.json");
  const SceneFile scene = db.LoadScene("scene.json");
  const SceneFile variant = db.LoadScene("scenes/variant.json");
  EXPECT_TRUE(doc.expired()) << "a built file's document is freed";
  // All four files are built by now, kid.json as a part of t.json. With the files gone, any
  // attempt to read one again would fail, so the loads below can succeed only from memory.
  for (const char* f : {"scene.json", "scenes/variant.json", "t.json", "kid.json"}) fs::remove(root / "content" / f);

  EXPECT_EQ(db.LoadTemplate("t.json"), t);
  EXPECT_EQ(db.LoadTemplate("kid.json")->tag(), "Player");
  EXPECT_NO_THROW(db.Validate("t.json"));
  EXPECT_EQ(db.LoadScene("scene.json").container, scene.container);
  EXPECT_EQ((*db.LoadScene("scene.json").settings)["fixedTimestep"], 0.02);
  EXPECT_EQ(db.LoadScene("scenes/variant.json").container, variant.container);
  EXPECT_EQ((*db.LoadScene("scenes/variant.json").settings)["sky"], "Day");
  EXPECT_EQ(db.ShapeOf("scenes/variant.json"), AssetDatabase::FileShape::DerivedScene);
  for (const char* f : {"scene.json", "scenes/variant.json"}) {
    SCOPED_TRACE(f);
    // The kind of file is remembered too: a built scene asked for as a template gets this error
    // and not the one for a missing file.
    EXPECT_NE(LoadError(f).find("is a scene, not a template"), std::string::npos);
  }
  EXPECT_NE(LoadError("gone.json").find("missing file"), std::string::npos) << "a file never built is read";
}

// Templates named for later ({"template": ...} in a TemplateRef field) are
// read when first used, or when the whole content is asked for; a fault in one
// names where it was named, and a bad name stops the naming file at once.
TEST_F(TemplateTest, TemplatesNamedForLaterAreBuiltOnFirstUse) {
  Write("scene.json", R"({"objects": [{"name": "A", "components": [{"type": "TestHolder",
      "later": [{"template": "lv.json"}, {"template": "bad.json"}, null]}]}]})");
  Write("lv.json", R"({"name": "Lv"})");
  Write("bad.json", R"({"name": "Bad", "nope": 1})");
  AssetDatabase& db = engine->assets();
  // Succeeds although bad.json is broken, because naming a template for later does not read its
  // content.
  const SceneFile scene = db.LoadScene("scene.json");
  Write("lv.json", R"({"name": "LvAsPlayed"})");  // read on first use, not with the scene

  engine->LoadScene("scene.json");
  const auto* holder = engine->scene().Find("A")->GetComponent<TestHolder>();
  ASSERT_EQ(holder->later.size(), 3u);
  EXPECT_EQ(holder->later[0].get()->name(), "LvAsPlayed");
  EXPECT_EQ(holder->later[0].get(), db.LoadTemplate("lv.json")) << "the copy names the same prototype";
  EXPECT_TRUE(holder->later[2].empty());
  EXPECT_EQ(holder->later[2].get(), nullptr);
  // The fault's own place comes first and the place that named the file follows in brackets; index
  // 1 is the second entry of the list.
  const std::string badMessage =
      "bad.json: /nope: unknown key \"nope\" of an object (from scene.json at "
      "/objects/0/components/0/later/1/template)";
  try {
    holder->later[1].get();
    ADD_FAILURE() << "a broken template named for later loads";
  } catch (const sd::LoadError& e) {
    EXPECT_EQ(std::string(e.what()), badMessage);
  }
  // The unary plus turns each lambda into a plain function pointer. Without it the three would
  // have different types, and the list in braces could not be deduced.
  for (auto ask :
       {+[](Engine& e) { e.assets().BuildNamedTemplates(); }, +[](Engine& e) { e.assets().Validate("scene.json"); },
        +[](Engine& e) { e.Validate("scene.json"); }}) {
    try {
      ask(*engine);
      ADD_FAILURE() << "building every named template skips a broken one";
    } catch (const sd::LoadError& e) {
      // The same template already failed in get() above, and each of these requests must report it
      // again with the same text.
      EXPECT_EQ(std::string(e.what()), badMessage);
    }
  }

  struct Case {
    const char* later;
    const char* message;
  };
  // These faults are found while the scene itself loads: the name must be well formed, stay inside
  // the content folder and belong to an existing file. The messages start after the file name,
  // which is added in the comparison.
  const Case cases[] = {
      {R"([{"template": "gone.json"}])", ": /objects/0/components/0/later/0/template: missing file \"gone.json\""},
      {R"([{"template": "../x.json"}])", ": /objects/0/components/0/later/0/template: \"../x.json\" leaves content/"},
      {R"([{"template": 3}])",
       ": /objects/0/components/0/later/0: expected a template {\"template\": file}, found {\"template\":3}"},
      {R"(["lv.json"])",
       ": /objects/0/components/0/later/0: expected a template {\"template\": file}, found \"lv.json\""},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.later);
    // The database is shared by the cases, so each gets a file name of its own, s1.json to
    // s4.json, and none can be answered from an earlier load.
    const std::string file = "s" + std::to_string(++n) + ".json";
    Write(file, std::string(R"({"objects": [{"name": "B", "components": [{"type": "TestHolder", "later": )") + c.later +
                    "}]}]}");
    std::string message;
    try {
      db.LoadScene(file);
    } catch (const sd::LoadError& e) {
      message = e.what();
    }
    EXPECT_EQ(message, file + c.message);
  }
}
