/*
 * Checks what the engine knows about its types at run time: the fields a type registers, how those
 * are read and written in a live object, and casts and lookups by type. InspectProbe registers
 * fields of many kinds on top of its base's single one, while the small types after it each leave
 * out some part of their declaration. The field tests find a FieldInfo by name, take the field's
 * address in an object, and hand its type and that address to functions such as SetNumber or
 * ListResize. The type tests cast with As and look up components and systems by class, base or
 * interface.
 */
#include "platform/input/touch.h"
#include "platform/object/object_access.h"
#include "platform/object/reflect.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/button.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"
#include "platform/world/world.h"
#include "testkit/engine/headless.h"

#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {
// The values start at 1, so a value is not its position in the list of names: Dark is entry 1 with
// value 2.
enum class Shade : uint8_t { Light = 1, Dark = 2 };
} // namespace

// The order of the names counts too, since a test reads entry 1 and expects Dark.
SNAPFIT_ENUM(Shade, {"Light", Shade::Light}, {"Dark", Shade::Dark});

namespace {

struct InspectKey {
    float time = 0;
    glm::vec3 value{0.0f};
    // A plain struct describes its own fields here, and a list of such structs reaches them
    // through its element type.
    static void Describe(StructBuilder<InspectKey>& b) {
        // Only time gets a range, which the nested range check reads back.
        b.Field("time", &InspectKey::time, FieldRange::NonNegative()).Field("value", &InspectKey::value);
    }
};

struct InspectBase : Component {
    SNAPFIT_OBJECT(InspectBase)
public:
    bool on = true;
};

/// A field of each kind, as an inspector walks them.
struct InspectProbe final : InspectBase {
    SNAPFIT_OBJECT(InspectProbe)
public:
    int8_t small = 0;
    uint16_t count = 0;
    // Starts at 1 and not 0, so a refused write that wrongly zeroed the field would be noticed.
    double weight = 1;
    std::string label;
    glm::quat turn{1, 0, 0, 0};
    Color tint;
    LayerMask mask;
    Shade shade = Shade::Light;
    Ref<Transform> anchor;
    std::vector<InspectKey> keys;
    std::map<Shade, std::vector<int>> byShade;
    BoundEvent<> onDone;
};

SNAPFIT_REGISTER(InspectBase, void) { t.Field("on", &InspectBase::on); }

// The walk test expects the fields in the order of these calls, after those of InspectBase. A
// field added here has to be added to that list as well.
SNAPFIT_REGISTER(InspectProbe, InspectBase) {
    t.Field("small", &InspectProbe::small)
        .Field("count", &InspectProbe::count, FieldRange::Between(0, 500))
        .Field("weight", &InspectProbe::weight)
        .Field("label", &InspectProbe::label)
        .Field("turn", &InspectProbe::turn)
        .Field("tint", &InspectProbe::tint)
        .Field("mask", &InspectProbe::mask)
        .Field("shade", &InspectProbe::shade)
        .Field("anchor", &InspectProbe::anchor)
        .Field("keys", &InspectProbe::keys)
        .Field("byShade", &InspectProbe::byShade)
        .Field("onDone", &InspectProbe::onDone);
}

// Not registered: its description still finds its base (Image) and what Button declares.
struct TintedImage final : Image {
    SNAPFIT_OBJECT(TintedImage)
};
struct LoudButton final : Button {
    SNAPFIT_OBJECT(LoudButton)
};
// Implements an interface without declaring it.
struct QuietClicker final : Component, PointerClickHandler {
    SNAPFIT_OBJECT(QuietClicker)
public:
    void OnPointerClick(const PointerEventData&) override {}
};
// Inherits SNAPFIT_OBJECT instead of declaring its own.
struct Borrowed final : InspectBase {};

// Throws on an unknown name, so a misspelt field fails its test with the name in the message and
// no null reference is formed.
const FieldInfo& FieldNamed(const TypeInfo& type, const std::string& name) {
    const FieldInfo* f = type.FindField(name);
    if (f == nullptr) throw std::runtime_error("no field " + name);
    return *f;
}

class FieldDescriptions : public testkit::Headless {
protected:
    // Member initialisers run after the Headless base is built, so the engine set up there is in
    // place when the object is created.
    InspectProbe* probe = GameObject::Create("probe")->AddComponent<InspectProbe>();
    const TypeInfo& type = TypeOf<InspectProbe>();
};

TEST_F(FieldDescriptions, AWalkGoesBaseFirstInDeclaredOrderWithWhatEachFieldHolds) {
    std::vector<std::pair<std::string, FieldKind>> walked;
    // Records each field's name with its kind, so a wrong order and a wrong kind both fail the one
    // comparison.
    type.ForEachField([&](const FieldInfo& f) { walked.emplace_back(f.name, f.type->kind); });
    const std::vector<std::pair<std::string, FieldKind>> expected = {
        {"on", FieldKind::Bool},      {"small", FieldKind::Integer},  {"count", FieldKind::Integer},
        {"weight", FieldKind::Float}, {"label", FieldKind::String},   {"turn", FieldKind::Quat},
        {"tint", FieldKind::Color},   {"mask", FieldKind::LayerMask}, {"shade", FieldKind::Enum},
        {"anchor", FieldKind::Ref},   {"keys", FieldKind::List},      {"byShade", FieldKind::Map},
        {"onDone", FieldKind::Event}};
    EXPECT_EQ(walked, expected);

    const FieldInfo& count = FieldNamed(type, "count");
    EXPECT_TRUE(count.hasRange);
    EXPECT_EQ(count.range.max, 500);
    EXPECT_FALSE(FieldNamed(type, "weight").hasRange);
    // Sizes are in bytes: 2 for the uint16_t here, 8 for the double below.
    EXPECT_EQ(count.type->size, 2u);
    EXPECT_FALSE(count.type->isSigned);
    EXPECT_TRUE(FieldNamed(type, "small").type->isSigned);
    EXPECT_EQ(FieldNamed(type, "weight").type->size, 8u);

    const FieldType& shade = *FieldNamed(type, "shade").type;
    ASSERT_TRUE(shade.HasEnumNames());
    ASSERT_EQ(shade.EnumNames().size(), 2u);
    EXPECT_STREQ(shade.EnumNames()[1].name, "Dark");
    EXPECT_EQ(shade.EnumNames()[1].value, 2);
    // Compared by address, which works because a type has a single TypeInfo.
    EXPECT_EQ(FieldNamed(type, "anchor").type->RefTarget(), &TypeOf<Transform>());

    // Kinds nest: a list of structs with a ranged field, a map of lists, an event's bindings.
    const FieldType& keys = *FieldNamed(type, "keys").type;
    ASSERT_EQ(keys.element->kind, FieldKind::Struct);
    const std::vector<FieldInfo>& keyFields = *keys.element->Fields();
    ASSERT_EQ(keyFields.size(), 2u);
    EXPECT_EQ(keyFields[0].name, "time");
    EXPECT_TRUE(keyFields[0].hasRange);
    EXPECT_EQ(keyFields[1].type->kind, FieldKind::Vector);
    // The number of components in the vector, 3 for a glm::vec3.
    EXPECT_EQ(keyFields[1].type->count, 3);
    const FieldType& byShade = *FieldNamed(type, "byShade").type;
    // The map's key and the field "shade" share one description, since both have the same C++
    // type.
    EXPECT_EQ(byShade.key, &shade);
    EXPECT_EQ(byShade.element->kind, FieldKind::List);
    EXPECT_EQ(byShade.element->element->kind, FieldKind::Integer);
    // The binding type lies two steps down from the event, as the element of its element.
    EXPECT_EQ(FieldNamed(type, "onDone").type->element->element, &FieldTypeOf<MethodBinding>());
}

TEST_F(FieldDescriptions, ValuesAreReadAndWrittenInTheLiveObject) {
    // Typed, through the field's address.
    *FieldNamed(type, "weight").Get<double>(*probe) = 2.5;
    EXPECT_EQ(probe->weight, 2.5);
    // Asking for a float in a double field gives null; the bytes are not read as the wrong type.
    EXPECT_EQ(FieldNamed(type, "weight").Get<float>(*probe), nullptr);
    *static_cast<std::string*>(FieldNamed(type, "label").Address(*probe)) = "hello";
    EXPECT_EQ(probe->label, "hello");
    *FieldNamed(type, "on").Get<bool>(*probe) = false;
    EXPECT_FALSE(probe->on);

    // By kind: an enum by value, a list grown and an element of it set, a map entry added.
    const FieldInfo& shade = FieldNamed(type, "shade");
    // Takes the enum's value, so 2 means Dark, and not a position in the list of names.
    EXPECT_TRUE(SetInteger(*shade.type, shade.Address(*probe), 2));
    EXPECT_EQ(probe->shade, Shade::Dark);
    EXPECT_STREQ(shade.type->EnumNameOf(GetInteger(*shade.type, shade.Address(*probe))), "Dark");

    const FieldInfo& keys = FieldNamed(type, "keys");
    void* list = keys.Address(*probe);
    // Must come before any element's address is taken, because growing a vector can move its
    // elements.
    ListResize(*keys.type, list, 2);
    const FieldInfo& time = (*keys.type->element->Fields())[0];
    // Two steps lead to the nested field: the address of list element 1, then that of time within
    // it. A float holds 0.75 exactly, so the check below can compare for equality.
    EXPECT_TRUE(SetNumber(*time.type, time.AddressIn(ListElement(*keys.type, list, 1)), 0.75));
    ASSERT_EQ(probe->keys.size(), 2u);
    EXPECT_EQ(probe->keys[1].time, 0.75f);
    EXPECT_EQ(ListSize(*keys.type, list), 2u);

    const FieldInfo& byShade = FieldNamed(type, "byShade");
    // There is no entry for key 2 yet, so this call adds one and returns the address of its empty
    // vector.
    auto* darks = static_cast<std::vector<int>*>(MapValue(*byShade.type, byShade.Address(*probe), 2));
    darks->push_back(7);
    EXPECT_EQ(probe->byShade.at(Shade::Dark), std::vector<int>{7});
    std::vector<int64_t> keysSeen;
    ForEachEntry(*byShade.type, byShade.Address(*probe),
                 [&](int64_t key, const void*) { keysSeen.push_back(key); });
    // One key only: the entry for Dark is the single one the calls above created.
    EXPECT_EQ(keysSeen, std::vector<int64_t>{2});
}

// Each row sets a number through the field's type: whether it fits, and what the field holds after.
struct NumberRow {
    const char* field;
    double value;
    bool taken;
    // For a refused value this is the field's default: 0 for small and count, 1 for weight, and 1
    // for shade, which is Light.
    double after;
};

TEST_F(FieldDescriptions, ANumberThatDoesNotFitTheFieldIsRefusedAndLeavesIt) {
    const NumberRow rows[] = {
        {"small", -128, true, -128},   // the least an int8 holds
        {"small", 128, false, 0},      // one past its most
        {"small", 1.5, false, 0},      // not a whole number
        {"count", 65535, true, 65535}, // the most a uint16 holds
        {"count", -1, false, 0},       // unsigned
        {"weight", 1e300, true, 1e300},
        {"weight", std::numeric_limits<double>::infinity(), false, 1}, // not finite
        {"shade", 2, false, 1}, // an enum takes SetInteger; it reads as its value
    };
    for (const NumberRow& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " = " + std::to_string(row.value));
        // A new probe for each row, so that one row's value cannot pass for the next row's
        // untouched default. It needs no game object, as only its fields are used.
        InspectProbe fresh;
        const FieldInfo& f = FieldNamed(type, row.field);
        // What decides is the field's C++ type and not its registered range: count takes 65535
        // although its range ends at 500.
        EXPECT_EQ(SetNumber(*f.type, f.Address(fresh), row.value), row.taken);
        EXPECT_EQ(GetNumber(*f.type, f.Address(fresh)), row.after);
    }
}

TEST_F(FieldDescriptions, AReferenceTakesItsTargetTypeOrAGameObjectsComponentOfIt) {
    const FieldInfo& anchor = FieldNamed(type, "anchor");
    GameObject* other = GameObject::Create("other");
    // A game object given for a component-typed reference stands for its component.
    EXPECT_TRUE(SetRef(*anchor.type, anchor.Address(*probe), other));
    EXPECT_EQ(probe->anchor.Get(), other->GetTransform());
    EXPECT_EQ(GetRef(*anchor.type, anchor.Address(*probe)), other->GetTransform());
    // Something that is no Transform is refused and empties the reference.
    EXPECT_FALSE(SetRef(*anchor.type, anchor.Address(*probe), probe));
    // The reference pointed at other's Transform before, so a refused object does not leave the
    // old target in place, unlike a refused number.
    EXPECT_EQ(probe->anchor.Get(), nullptr);
    // Null counts as a valid value, so setting it succeeds.
    EXPECT_TRUE(SetRef(*anchor.type, anchor.Address(*probe), nullptr));
}

class TypeChecks : public testkit::Headless {};

TEST_F(TypeChecks, AsFollowsTheRegisteredBasesWithoutRtti) {
    GameObject* go = GameObject::Create("pic");
    auto* tinted = go->AddComponent<TintedImage>();
    ASSERT_NE(tinted, nullptr);
    // Starting from the base pointer, As has to find the real type from the object itself.
    Component* c = tinted;
    EXPECT_EQ(As<TintedImage>(c), tinted);
    EXPECT_EQ(As<Image>(c), tinted);
    EXPECT_EQ(As<Graphic>(c), tinted);
    EXPECT_EQ(As<Component>(c), c);
    EXPECT_EQ(As<Text>(c), nullptr);
    EXPECT_EQ(As<DataAsset>(c), nullptr);
    // As only casts. It does not go from a component to the game object that holds it.
    EXPECT_EQ(As<GameObject>(c), nullptr);
    EXPECT_EQ(As<GameObject>(static_cast<Object*>(go)), go);
    // Null in gives null out.
    EXPECT_EQ(As<Graphic>(static_cast<Object*>(nullptr)), nullptr);
    // An unregistered type still has its base: a lookup by the base finds it.
    EXPECT_EQ(TypeOf<TintedImage>().base, &TypeOf<Image>());
    EXPECT_EQ(go->GetComponent<Graphic>(), tinted);
    EXPECT_EQ(go->GetComponents<Image>(), std::vector<Image*>{tinted});
    EXPECT_EQ(world->FindObjectOfType<Graphic>(), tinted);
}

TEST_F(TypeChecks, InterfacesAreFoundThroughWhatTheTypeOrItsBaseDeclares) {
    GameObject* go = GameObject::Create("buttons");
    auto* loud = go->AddComponent<LoudButton>();
    // Declared by Button's registration, so its subtype has it too.
    EXPECT_EQ(As<PointerClickHandler>(static_cast<Component*>(loud)),
              static_cast<PointerClickHandler*>(loud));
    // The expected pointer comes from a static_cast, because an interface base can lie at another
    // address than the component itself.
    EXPECT_EQ(go->GetComponent<PointerClickHandler>(), static_cast<PointerClickHandler*>(loud));
    EXPECT_EQ(As<DragHandler>(static_cast<Component*>(loud)), nullptr);
}

TEST_F(TypeChecks, AnUndeclaredInterfaceOrAMissingObjectDeclarationFailsInDebugBuilds) {
    GameObject* go = GameObject::Create("quiet");
    // Adding the component raises nothing. The missing declaration shows only once something asks
    // for the interface.
    auto* quiet = go->AddComponent<QuietClicker>();
#ifndef NDEBUG
    EXPECT_THROW(As<PointerClickHandler>(static_cast<Component*>(quiet)), std::logic_error);
    // A class made without SNAPFIT_OBJECT of its own would be looked up as its base.
    EXPECT_THROW(ObjectAccess::Attach(*go, std::make_shared<Borrowed>()), std::logic_error);
#else
    // Without the debug check the cast quietly gives null, so the component is simply not found as
    // a click handler.
    EXPECT_EQ(As<PointerClickHandler>(static_cast<Component*>(quiet)), nullptr);
#endif
}

TEST_F(TypeChecks, ASystemIsFoundByTheClassItWasAddedAs) {
    // GetSystem only looks. It returns null and creates nothing, as the check for Touch below
    // shows too.
    EXPECT_EQ(world->GetSystem<PhysicsWorld>(), nullptr);
    PhysicsWorld& physics = world->Service<PhysicsWorld>();
    EXPECT_EQ(world->GetSystem<PhysicsWorld>(), &physics);
    EXPECT_EQ(world->GetSystem<Touch>(), nullptr);
    // Service creates the system on its first call and hands back the same one afterwards.
    EXPECT_EQ(&world->Service<PhysicsWorld>(), &physics);
}

} // namespace
