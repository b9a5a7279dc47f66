/*
 * Draws the property panel for one game object and turns each finished change into an Edit for the
 * host. Draw shows the name and active box, then DrawPose and DrawComponent; fields go through
 * DrawField to the recursive DrawValue, which writes straight into the live object. An Edit pairs
 * the file change, present when the object has a source, with closures that undo and redo it live.
 * A drag spans many frames, so pending_ keeps the value from its start until release and the whole
 * drag becomes one Edit. The members drawing_ and drawingSource_ tell the reference picker whose
 * field it is filling.
 */
#include "editor/inspector.h"

#include "platform/assets/asset_store.h"
#include "platform/object/field_json.h"
#include "platform/object/reflect.h"
#include "platform/object/transform.h"

#include <imgui.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace editor {
namespace {

// Change per pixel of mouse travel: dragging 100 pixels moves a value by 1.0.
constexpr float DRAG_SPEED = 0.01f;

/// Types named by an "asset" reference: their values come from files, not from the scene.
bool IsAssetType(const engine::TypeInfo& type) {
    return type.kind == engine::TypeKind::DataAsset || type.kind == engine::TypeKind::Asset;
}

/// Which files can hold an asset of the type: pictures, sounds or JSON.
bool FileFits(const std::string& path, const engine::TypeInfo& type) {
    // The length test comes first because the subtraction is unsigned and would wrap for a path
    // shorter than the suffix. The comparison is case-sensitive, so "a.PNG" does not fit ".png".
    const auto ends = [&](const char* suffix) {
        const std::string s(suffix);
        return path.size() >= s.size() && path.compare(path.size() - s.size(), s.size(), s) == 0;
    };
    if (type.name == "Sprite") return ends(".png");
    if (type.name == "AudioClip") return ends(".ogg") || ends(".wav");
    // rfind with position 0 can match nowhere but at the start, so it is a prefix test. Template
    // files go to GameObject references alone, and scene files are offered for no type.
    if (type.name == "GameObject") return ends(".json") && path.rfind("templates/", 0) == 0;
    return ends(".json") && path.rfind("scenes/", 0) != 0 && path.rfind("templates/", 0) != 0;
}

// Writes red, green and blue as #rrggbb and leaves alpha out, so callers must check alpha first.
// Channels are clamped to 0..1 and rounded: 0.5 * 255 = 127.5 becomes 128, written 80.
std::string Hex(const engine::Json& rgba) {
    char text[16];
    const auto channel = [&](size_t i) {
        return static_cast<int>(std::lround(std::clamp(rgba[i].get<double>(), 0.0, 1.0) * 255));
    };
    std::snprintf(text, sizeof text, "#%02x%02x%02x", channel(0), channel(1), channel(2));
    return text;
}

/// Reads a file's value back into a live field (undo and redo).
void ReadBack(const engine::FieldInfo& field, engine::Object& object, const engine::Json& value) {
    // An asset field's JSON holds a path, so the context needs a loader that goes through the
    // asset store. The result of the read is dropped, so a failed read is not reported to the
    // user.
    engine::LoadContext ctx;
    ctx.file = "the editor";
    ctx.loadAsset = [](const std::string& path, engine::LoadContext& c) {
        return engine::AssetStore::Get().Load(path, c);
    };
    static_cast<void>(engine::ReadField(field, object, value, ctx));
}

} // namespace

// Keeps a colour in the style its file already uses. If the file's text is a JSON string and the
// new value is four entries with alpha at 1 or more, it is written as hex: [1, 0.5, 0, 1] becomes
// "#ff8000". With alpha below 1 the array is written instead, because the hex form would lose it.
// A value missing from the file is also written as it stands.
std::string ForFile(const engine::Json& value, const std::optional<std::string>& inFile) {
    if (inFile && !inFile->empty() && (*inFile)[0] == '"' && value.is_array() && value.size() == 4 &&
        value[3].is_number() && value[3].get<double>() >= 1)
        return engine::DumpJson(Hex(value));
    return engine::DumpJson(value);
}

namespace {
// Text that does not parse gives JSON null, so callers test the shape of the result instead of
// handling an error.
engine::Json Parse(const std::string& text) {
    engine::Json j;
    std::string error;
    if (!engine::ParseJson(text, j, error)) return nullptr;
    return j;
}
} // namespace

// A component's entry keeps its own "type" and "enabled" keys, so fields with those names go under
// "fields" to avoid a clash. For component 2, "speed" gives ".../components/2/speed" and "enabled"
// gives ".../components/2/fields/enabled".
std::string Inspector::FieldPointer(const EntryRef& body, size_t componentIndex, const std::string& field) {
    const bool nested = field == "type" || field == "enabled";
    return body.Pointer() + "/components/" + std::to_string(componentIndex) + (nested ? "/fields/" : "/") +
           field;
}

// Counts the components before this one, leaving out the Transform, whose values are stored with
// the pose and not in the components array. For Transform, A, B the index of B is 1. A Transform,
// or a component of another object, gives nullopt.
std::optional<size_t> Inspector::ComponentIndex(const engine::GameObject& object,
                                                const engine::Component& component) {
    size_t index = 0;
    for (const auto& c : object.Components()) {
        if (engine::As<engine::Transform>(c.get())) continue;
        if (c.get() == &component) return index;
        ++index;
    }
    return std::nullopt;
}

// Many Euler triples describe one rotation, so angles worked out from the live quaternion can
// differ from those written in the file. The file's own numbers are shown while they still mean
// the live rotation; otherwise the live angles are.
glm::vec3 Inspector::EulerFor(const engine::GameObject& object, const InspectorHost& host) {
    const engine::Transform* t = object.GetTransform();
    const glm::vec3 live = t->LocalEulerAngles();
    if (const ObjectSource* s = host.SourceOf(object)) {
        const auto text = host.FileValue(s->pose.file, s->pose.Pointer() + "/rotation");
        // The entry may be missing, unparsable or of another shape; unless it is three numbers,
        // the live angles are used.
        const std::optional<engine::Json> v = text ? std::optional(Parse(*text)) : std::nullopt;
        if (v && v->is_array() && v->size() == 3 && (*v)[0].is_number() && (*v)[1].is_number() &&
            (*v)[2].is_number()) {
            const glm::vec3 file{(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>()};
            const glm::quat a = engine::Transform::QuatFromEuler(file), b = t->LocalRotation();
            // The absolute value is needed because q and -q are the same rotation. A dot product
            // of 0.99999 corresponds to about half a degree between the two, so anything closer
            // counts as equal.
            if (std::abs(glm::dot(a, b)) > 0.99999f) return file;
        }
    }
    return live;
}

// Meant to run every frame for the object on show. A null source means no file entry is known:
// edits still apply live and can be undone, but their list of file changes stays empty.
void Inspector::Draw(engine::GameObject& object, InspectorHost& host) {
    const ObjectSource* source = host.SourceOf(object);
    // On a change of object the name box is refilled and the pending start value dropped;
    // otherwise text or a drag begun on one object could be committed to another.
    if (nameOf_ != &object) {
        std::snprintf(nameBuffer_, sizeof nameBuffer_, "%s", object.GetName().c_str());
        nameOf_ = &object;
        pending_.reset();
    }
    bool active = object.ActiveSelf();
    if (ImGui::Checkbox("##active", &active)) {
        // The checkbox has already flipped the local value, so its negation is the old state.
        const bool before = !active;
        engine::Ref<engine::GameObject> ref(&object);
        object.SetActive(active);
        Edit edit{std::string(active ? "Activate " : "Deactivate ") + object.GetName(), {}, nullptr, nullptr};
        // A file change holds the file, the pointer, the text there now and the new JSON text. The
        // old text is read before the Commit and may be absent when the file has no such key.
        if (source)
            edit.changes.push_back({source->pose.file, source->pose.Pointer() + "/active",
                                    host.FileValue(source->pose.file, source->pose.Pointer() + "/active"),
                                    active ? "true" : "false"});
        edit.undoLive = [ref, before] {
            if (ref) ref->SetActive(before);
        };
        edit.redoLive = [ref, active] {
            if (ref) ref->SetActive(active);
        };
        host.Commit(std::move(edit));
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(-1);
    // Enter and leaving the box both finish a rename. After Enter the object already has the new
    // name, so the later deactivation finds nothing different and adds no second Edit.
    if (ImGui::InputText("##name", nameBuffer_, sizeof nameBuffer_, ImGuiInputTextFlags_EnterReturnsTrue) ||
        (ImGui::IsItemDeactivatedAfterEdit() && object.GetName() != nameBuffer_)) {
        const std::string before = object.GetName(), after = nameBuffer_;
        // An empty name is not applied: the object keeps its old one.
        if (!after.empty() && after != before) {
            engine::Ref<engine::GameObject> ref(&object);
            object.SetName(after);
            Edit edit{"Rename " + before, {}, nullptr, nullptr};
            if (source)
                edit.changes.push_back({source->pose.file, source->pose.Pointer() + "/name",
                                        host.FileValue(source->pose.file, source->pose.Pointer() + "/name"),
                                        engine::DumpJson(after)});
            edit.undoLive = [ref, before] {
                if (ref) ref->SetName(before);
            };
            edit.redoLive = [ref, after] {
                if (ref) ref->SetName(after);
            };
            host.Commit(std::move(edit));
        }
    }
    if (source) {
        ImGui::TextDisabled("%s  %s", source->pose.file.c_str(), source->pose.Pointer().c_str());
    } else {
        ImGui::TextDisabled("made at play: edits are not saved");
    }
    DrawPose(object, source, host);
    size_t index = 0;
    // Loops over a copy of the list, whose shared pointers keep each component alive while drawing
    // calls OnValidate and the host, which may change the original.
    for (const auto& c : std::vector<std::shared_ptr<engine::Component>>(object.Components())) {
        // Skipped entries do not advance the index, because it is used to build the pointer into
        // the file's components array, where the Transform has no place.
        if (engine::As<engine::Transform>(c.get()) || c->IsDestroyed()) continue;
        // Widget IDs come from labels, and "##enabled" repeats for each component; the pushed
        // index keeps them apart.
        ImGui::PushID(static_cast<int>(index));
        DrawComponent(*c, index, source, host);
        ImGui::PopID();
        ++index;
    }
}

// Each row writes to the Transform on every frame of a drag, so the scene follows the mouse, but
// an Edit is made just on release.
void Inspector::DrawPose(engine::GameObject& object, const ObjectSource* source, InspectorHost& host) {
    if (!ImGui::CollapsingHeader("Transform", ImGuiTreeNodeFlags_DefaultOpen)) return;
    engine::Transform* t = object.GetTransform();
    engine::Ref<engine::GameObject> ref(&object);
    struct Row {
        const char* label;
        const char* key;
    };
    const Row rows[] = {{"Position", "position"}, {"Rotation", "rotation"}, {"Scale", "scale"}};
    for (int i = 0; i < 3; ++i) {
        glm::vec3 now = i == 0 ? t->LocalPosition() : i == 1 ? EulerFor(object, host) : t->LocalScale();
        now += glm::vec3(0.0f); // no "-0.000" for a turn of nothing
        // Taken before the widget runs, since a drag can change the value in the same frame that
        // it becomes active.
        const std::string beforeNow = engine::DumpJson(engine::Json{now.x, now.y, now.z});
        glm::vec3 v = now;
        // Rotation moves 0.5 per pixel against 0.01 for the others. Equal limits of 0 and 0 mean
        // no limit to ImGui.
        const bool changed = ImGui::DragFloat3(rows[i].label, &v.x, i == 1 ? 0.5f : DRAG_SPEED, 0, 0, "%.3f");
        // Captures the row by value because the undo and redo closures keep a copy of it long
        // after the loop has ended.
        const auto set = [i](engine::Transform& tr, glm::vec3 value) {
            if (i == 0) tr.SetLocalPosition(value);
            if (i == 1) tr.SetLocalEulerAngles(value);
            if (i == 2) tr.SetLocalScale(value);
        };
        if (changed) set(*t, v);
        if (ImGui::IsItemActivated()) pending_ = beforeNow;
        if (ImGui::IsItemDeactivatedAfterEdit() && pending_) {
            const engine::Json before = Parse(*pending_), after = {v.x, v.y, v.z};
            pending_.reset();
            // A drag that comes back to its starting value leaves no step in the history.
            if (before == after) continue;
            const glm::vec3 b{before[0].get<float>(), before[1].get<float>(), before[2].get<float>()};
            Edit edit{std::string(i == 0   ? "Move "
                                  : i == 1 ? "Rotate "
                                           : "Scale ") +
                          object.GetName(),
                      {},
                      nullptr,
                      nullptr};
            if (source) {
                const std::string pointer = source->pose.Pointer() + "/" + rows[i].key;
                edit.changes.push_back({source->pose.file, pointer,
                                        host.FileValue(source->pose.file, pointer), engine::DumpJson(after)});
            }
            edit.undoLive = [ref, set, b] {
                if (ref) set(*ref->GetTransform(), b);
            };
            edit.redoLive = [ref, set, v] {
                if (ref) set(*ref->GetTransform(), v);
            };
            host.Commit(std::move(edit));
        }
    }
}

// The index is the component's place in the file's array and must agree with the one FieldPointer
// is given, or an edit would land in another component's entry.
void Inspector::DrawComponent(engine::Component& component, size_t index, const ObjectSource* source,
                              InspectorHost& host) {
    const engine::TypeInfo& type = component.GetType();
    bool enabled = component.IsEnabled();
    if (ImGui::Checkbox("##enabled", &enabled)) {
        engine::Ref<engine::Component> ref(&component);
        component.SetEnabled(enabled);
        Edit edit{std::string(enabled ? "Enable " : "Disable ") + type.name, {}, nullptr, nullptr};
        if (source) {
            const std::string pointer =
                source->body.Pointer() + "/components/" + std::to_string(index) + "/enabled";
            edit.changes.push_back({source->body.file, pointer, host.FileValue(source->body.file, pointer),
                                    enabled ? "true" : "false"});
        }
        edit.undoLive = [ref, enabled] {
            if (ref) ref->SetEnabled(!enabled);
        };
        edit.redoLive = [ref, enabled] {
            if (ref) ref->SetEnabled(enabled);
        };
        host.Commit(std::move(edit));
    }
    ImGui::SameLine();
    if (!ImGui::CollapsingHeader(type.name.c_str(), ImGuiTreeNodeFlags_DefaultOpen)) return;
    // DrawValue has no component parameter, so these members carry the owner and its source down
    // to the reference picker, however deeply the field is nested.
    drawing_ = &component;
    drawingSource_ = source;
    int n = 0;
    type.ForEachField([&](const engine::FieldInfo& field) {
        ImGui::PushID(n++);
        // The widgets write in place, so the old value has to be saved as text before DrawField
        // runs.
        const std::string beforeNow = engine::DumpJson(engine::WriteField(field, component));
        const bool reference = field.type->kind == engine::FieldKind::Ref;
        // References are compared by pointer and handled apart from other fields, since
        // CommitReference may refuse the new target and has to put this one back.
        engine::Object* beforeTarget =
            reference ? engine::GetRef(*field.type, field.Address(component)) : nullptr;
        bool immediate = false;
        const bool changed = DrawField(field, component, host, immediate);
        host.MarkItem(type.name + "." + field.name);
        if (reference) {
            if (changed) CommitReference(field, component, beforeTarget, index, source, host);
            // The early return skips the PopID at the end, so the ID stack must be balanced here.
            ImGui::PopID();
            return;
        }
        // Builds the Edit from the old text and the live value. The new value is read before
        // OnValidate runs, so redo writes what the user entered and then validates again.
        const auto commit = [&](const std::string& beforeText) {
            const engine::Json before = Parse(beforeText);
            const engine::Json after = engine::WriteField(field, component);
            if (before == after) return;
            engine::Ref<engine::Component> ref(&component);
            // The closures keep this pointer, so the type's field description must outlive the
            // undo history.
            const engine::FieldInfo* f = &field;
            Edit edit{"Set " + type.name + "." + field.name, {}, nullptr, nullptr};
            if (source) {
                const std::string pointer = FieldPointer(source->body, index, field.name);
                const auto inFile = host.FileValue(source->body.file, pointer);
                edit.changes.push_back({source->body.file, pointer, inFile, ForFile(after, inFile)});
            }
            edit.undoLive = [ref, f, before] {
                if (!ref) return;
                ReadBack(*f, *ref, before);
                ref->OnValidate();
            };
            edit.redoLive = [ref, f, after] {
                if (!ref) return;
                ReadBack(*f, *ref, after);
                ref->OnValidate();
            };
            component.OnValidate();
            host.Commit(std::move(edit));
        };
        // Checkboxes and picks are complete in one frame and commit at once. A drag or text box
        // that is still active waits: going from 1.0 to 3.5 over 40 frames stores 1.0 on
        // activation and commits one Edit on release.
        if (changed && (immediate || !ImGui::IsItemActive())) {
            commit(beforeNow);
            pending_.reset();
        } else if (ImGui::IsItemActivated()) {
            pending_ = beforeNow;
        }
        // The branch above clears pending_ when it commits, so a widget that changes and ends in
        // one frame is not committed twice.
        if (ImGui::IsItemDeactivatedAfterEdit() && pending_) {
            const std::string before = *pending_;
            pending_.reset();
            commit(before);
        }
        ImGui::PopID();
    });
}

// Runs after the picker has already set the new target. It works out how the file can name that
// target: null for none, {"asset": path} for something from the asset store, {"ref": id} for a
// scene object. If the file cannot name it, the old target is restored, the host is told why and
// no Edit is made.
void Inspector::CommitReference(const engine::FieldInfo& field, engine::Component& component,
                                engine::Object* before, size_t index, const ObjectSource* source,
                                InspectorHost& host) {
    void* value = field.Address(component);
    engine::Object* after = engine::GetRef(*field.type, value);
    if (after == before) return;
    const auto refuse = [&](const std::string& why) {
        static_cast<void>(engine::SetRef(*field.type, value, before));
        host.Refuse(why);
    };
    engine::Json written = nullptr;
    if (after) {
        // An empty path is the sign that the target is not a stored asset and must be named as a
        // scene object.
        const std::string path = engine::AssetStore::Get().PathOf(after);
        if (!path.empty()) {
            written = {{"asset", path}};
        } else {
            // Sources and ids belong to game objects, so a component is named through the object
            // that owns it.
            auto* c = engine::As<engine::Component>(after);
            const engine::GameObject* target = c ? c->GetGameObject() : engine::As<engine::GameObject>(after);
            const ObjectSource* t = target ? host.SourceOf(*target) : nullptr;
            // An id is looked for within one file, so both ends need a source and the same body
            // file. Past this test t is not null, and so neither is target.
            if (!source || !t || t->body.file != source->body.file)
                return refuse(field.name + ": a file can name only an object of its own file (" +
                              (source ? source->body.file : std::string("none")) + ")");
            if (t->bodyId.empty())
                return refuse(field.name + ": " + target->GetName() + " has no \"id\" in " + t->body.file +
                              " to be named by");
            written = {{"ref", t->bodyId}};
        }
    }
    engine::Ref<engine::Component> ref(&component);
    // Both targets are held as Refs and not raw pointers, because undo or redo may run long after
    // either object has gone.
    engine::Ref<engine::Object> was(before), now(after);
    const engine::FieldInfo* f = &field;
    Edit edit{"Set " + component.GetType().name + "." + field.name, {}, nullptr, nullptr};
    if (source) {
        const std::string pointer = FieldPointer(source->body, index, field.name);
        edit.changes.push_back({source->body.file, pointer, host.FileValue(source->body.file, pointer),
                                engine::DumpJson(written)});
    }
    edit.undoLive = [ref, f, was] {
        if (!ref) return;
        static_cast<void>(engine::SetRef(*f->type, f->Address(*ref), was.Get()));
        ref->OnValidate();
    };
    edit.redoLive = [ref, f, now] {
        if (!ref) return;
        static_cast<void>(engine::SetRef(*f->type, f->Address(*ref), now.Get()));
        ref->OnValidate();
    };
    component.OnValidate();
    host.Commit(std::move(edit));
}

bool Inspector::DrawField(const engine::FieldInfo& field, engine::Component& component, InspectorHost& host,
                          bool& immediate) {
    return DrawValue(field.name.c_str(), *field.type, field.Address(component), &field, host, immediate);
}

// Draws one value by kind, calls itself for the contents of lists, maps and structs, and returns
// whether something changed. The value is edited in place through its address. A null field, as
// passed for list elements and map values, means no range applies. Setting immediate tells
// DrawComponent to commit now instead of waiting for the widget to be released.
bool Inspector::DrawValue(const char* label, const engine::FieldType& type, void* value,
                          const engine::FieldInfo* field, InspectorHost& host, bool& immediate) {
    using engine::FieldKind;
    const bool ranged = field && field->hasRange;
    // Infinity stands for "no range", which the number cases below detect with isfinite.
    const double lo = ranged ? field->range.min : -std::numeric_limits<double>::infinity();
    const double hi = ranged ? field->range.max : std::numeric_limits<double>::infinity();
    switch (type.kind) {
    case FieldKind::Bool: {
        bool b = *static_cast<bool*>(value);
        if (!ImGui::Checkbox(label, &b)) return false;
        *static_cast<bool*>(value) = b;
        immediate = true;
        return true;
    }
    case FieldKind::Integer: {
        long long v = engine::GetInteger(type, value);
        // Limits follow the field's size: one signed byte gives -128..127, two unsigned bytes
        // 0..65535. Sizes above 4 are treated as 4, which keeps the shifts within long long and
        // holds wider fields to a 32-bit range while editing.
        const long long typeMin = type.isSigned ? -(1LL << (std::min<uint32_t>(type.size, 4) * 8 - 1)) : 0;
        const long long typeMax = type.isSigned ? (1LL << (std::min<uint32_t>(type.size, 4) * 8 - 1)) - 1
                                                : (1LL << (std::min<uint32_t>(type.size, 4) * 8)) - 1;
        // Fractional limits round inwards so that no integer outside the range is allowed: 0.5 to
        // 3.7 becomes 1 to 3.
        const long long min =
            std::max(typeMin, std::isfinite(lo) ? static_cast<long long>(std::ceil(lo)) : typeMin);
        const long long max =
            std::min(typeMax, std::isfinite(hi) ? static_cast<long long>(std::floor(hi)) : typeMax);
        if (!ImGui::DragScalar(label, ImGuiDataType_S64, &v, 0.2f, &min, &max, "%lld",
                               ImGuiSliderFlags_AlwaysClamp))
            return false;
        return engine::SetInteger(type, value, std::clamp(v, min, max));
    }
    case FieldKind::Float: {
        double v = engine::GetNumber(type, value);
        // A side without a limit gets a finite bound of one thousand million, as the widget is
        // given real numbers for both ends.
        const double min = std::isfinite(lo) ? lo : -1e9, max = std::isfinite(hi) ? hi : 1e9;
        if (!ImGui::DragScalar(label, ImGuiDataType_Double, &v, DRAG_SPEED, &min, &max, "%.3f",
                               ImGuiSliderFlags_AlwaysClamp))
            return false;
        return engine::SetNumber(type, value, std::clamp(v, min, max));
    }
    case FieldKind::String: {
        auto& s = *static_cast<std::string*>(value);
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, "%s", s.c_str());
        // The string is assigned on a change alone, so merely showing a text longer than the
        // buffer leaves it whole.
        if (!ImGui::InputText(label, buffer, sizeof buffer)) return false;
        s = buffer;
        return true;
    }
    case FieldKind::Vector:
        // Edits type.count floats lying side by side at the address. A declared range is not
        // applied here.
        return ImGui::DragScalarN(label, ImGuiDataType_Float, value, type.count, DRAG_SPEED, nullptr, nullptr,
                                  "%.3f");
    case FieldKind::Quat: {
        auto& q = *static_cast<glm::quat*>(value);
        // The angles are worked out anew each frame and written back just on a change, so
        // displaying a quaternion never disturbs it with a round trip through Euler angles.
        glm::vec3 e = engine::Transform::EulerFromQuat(q);
        if (!ImGui::DragFloat3(label, &e.x, 0.5f, 0, 0, "%.2f")) return false;
        q = engine::Transform::QuatFromEuler(e);
        return true;
    }
    case FieldKind::Color:
        return ImGui::ColorEdit4(label, static_cast<float*>(value), ImGuiColorEditFlags_Float);
    case FieldKind::LayerMask: {
        auto* mask = static_cast<engine::LayerMask*>(value);
        bool changed = false;
        if (ImGui::TreeNode(label, "%s (0x%08x)", label, static_cast<unsigned>(mask->value))) {
            for (int layer = 0; layer < 32; ++layer) {
                // Each layer is one bit. A mask of 0x5 has layers 0 and 2 on; ticking layer 1
                // gives 0x7, and then unticking layer 0 gives 0x6.
                bool on = (mask->value >> layer) & 1;
                char name[16];
                std::snprintf(name, sizeof name, "%d", layer);
                // Multiples of 8 start a new line, which lays the 32 boxes out as four rows of
                // eight.
                if (layer % 8) ImGui::SameLine();
                if (ImGui::Checkbox(name, &on)) {
                    mask->value = on ? (mask->value | (1 << layer)) : (mask->value & ~(1 << layer));
                    changed = true;
                    immediate = true;
                }
            }
            ImGui::TreePop();
        }
        return changed;
    }
    case FieldKind::Enum: {
        const int64_t v = engine::GetInteger(type, value);
        // With no names to list, the enum is edited as a plain number; it leaves immediate alone,
        // so the change commits when the drag ends.
        if (!type.HasEnumNames()) {
            long long n = v;
            if (!ImGui::DragScalar(label, ImGuiDataType_S64, &n, 0.2f)) return false;
            static_cast<void>(engine::SetInteger(type, value, n));
            return true;
        }
        const char* shown = type.EnumNameOf(v);
        bool changed = false;
        // A stored value that matches no member shows as "?" and stays untouched until a member is
        // picked.
        if (ImGui::BeginCombo(label, shown ? shown : "?")) {
            for (const engine::EnumMember& m : type.EnumNames()) {
                if (ImGui::Selectable(m.name, m.value == v) && m.value != v) {
                    static_cast<void>(engine::SetInteger(type, value, m.value));
                    changed = true;
                }
            }
            ImGui::EndCombo();
        }
        immediate = changed;
        return changed;
    }
    case FieldKind::Ref: {
        const engine::TypeInfo* target = type.RefTarget();
        engine::Object* now = engine::GetRef(type, value);
        std::string shown = "(none)";
        if (now) {
            // An asset is shown by its path, which also lets the file lists below highlight the
            // current choice by comparing with this text.
            const std::string path = engine::AssetStore::Get().PathOf(now);
            if (!path.empty())
                shown = path;
            else if (auto* c = engine::As<engine::Component>(now))
                shown = c->GetGameObject()->GetName() + " (" + c->GetType().name + ")";
            else
                shown = now->GetName();
        }
        bool changed = false;
        const bool open = ImGui::BeginCombo(label, shown.c_str(), ImGuiComboFlags_HeightLarge);
        if (!open) host.MarkItem(std::string("combo:") + label);
        if (open) {
            const bool none = ImGui::Selectable("(none)", now == nullptr);
            host.MarkItem("pick:(none)");
            if (none && now) {
                changed = engine::SetRef(type, value, nullptr);
            }
            if (target && IsAssetType(*target)) {
                for (const std::string& path : host.AssetFiles()) {
                    if (!FileFits(path, *target)) continue;
                    if (!ImGui::Selectable(path.c_str(), path == shown)) continue;
                    engine::LoadContext ctx;
                    // Loading happens for the clicked row, not for each file listed. If the load
                    // or the conversion to the field's type gives null, the field keeps its
                    // target.
                    auto asset = engine::AssetStore::Get().Load(path, ctx);
                    engine::Object* converted =
                        asset ? engine::ConvertRef(type, engine::ResolveAssetRoot(asset)) : nullptr;
                    if (converted) changed = engine::SetRef(type, value, converted);
                }
            } else {
                // For a component with a source, the list holds objects from the same file that
                // have an id and share its root. The file and id tests mirror those in
                // CommitReference, so a pick is not offered and then refused.
                engine::Transform* root = drawing_ ? drawing_->GetTransform()->Root() : nullptr;
                for (engine::GameObject* go : host.SceneObjects()) {
                    // Null means this object cannot fill the field. The candidate, not the game
                    // object, is compared with the current target, because conversion may yield a
                    // different object from the one listed.
                    engine::Object* candidate = engine::ConvertRef(type, go);
                    if (!candidate) continue;
                    if (drawingSource_) {
                        const ObjectSource* from = host.SourceOf(*go);
                        if (!from || from->body.file != drawingSource_->body.file || from->bodyId.empty() ||
                            go->GetTransform()->Root() != root)
                            continue;
                    }
                    // Names repeat, so the object's address is what keeps the rows' IDs distinct.
                    ImGui::PushID(go);
                    if (ImGui::Selectable(go->GetName().c_str(), candidate == now) && candidate != now)
                        changed = engine::SetRef(type, value, candidate);
                    // By its file entry's id where it has one: names repeat ("Marker").
                    const ObjectSource* from = host.SourceOf(*go);
                    host.MarkItem("pick:" + (from && !from->bodyId.empty() ? from->bodyId : go->GetName()));
                    ImGui::PopID();
                }
                // A GameObject field can point at a template file as well as at a scene object, so
                // the fitting files follow the objects in the same list.
                if (target && target->name == "GameObject") {
                    ImGui::Separator();
                    for (const std::string& path : host.AssetFiles()) {
                        if (!FileFits(path, *target)) continue;
                        if (!ImGui::Selectable(path.c_str(), path == shown)) continue;
                        engine::LoadContext ctx;
                        auto asset = engine::AssetStore::Get().Load(path, ctx);
                        engine::Object* converted =
                            asset ? engine::ConvertRef(type, engine::ResolveAssetRoot(asset)) : nullptr;
                        if (converted) changed = engine::SetRef(type, value, converted);
                    }
                }
            }
            ImGui::EndCombo();
        }
        // DrawComponent ignores this flag for a field that is itself a reference; it matters for
        // references inside lists, maps and structs, which commit through the ordinary JSON path.
        immediate = changed;
        return changed;
    }
    case FieldKind::List: {
        // Elements can be edited but not added or removed here, so the size read once holds for
        // the whole loop.
        const size_t size = engine::ListSize(type, value);
        bool changed = false;
        if (ImGui::TreeNode(label, "%s [%zu]", label, size)) {
            for (size_t i = 0; i < size; ++i) {
                ImGui::PushID(static_cast<int>(i));
                char name[24];
                std::snprintf(name, sizeof name, "%zu", i);
                changed |= DrawValue(name, *type.element, engine::ListElement(type, value, i), nullptr, host,
                                     immediate);
                ImGui::PopID();
            }
            ImGui::TreePop();
        }
        return changed;
    }
    case FieldKind::Map: {
        bool changed = false;
        if (ImGui::TreeNode(label)) {
            // Keys are gathered first and the values edited afterwards, so no widget changes the
            // map while it is being walked.
            std::vector<int64_t> keys;
            engine::ForEachEntry(type, value, [&](int64_t key, const void*) { keys.push_back(key); });
            for (int64_t key : keys) {
                // A key without an enum name is shown as its number.
                const char* name = type.key->EnumNameOf(key);
                const std::string shownKey = name ? name : std::to_string(key);
                ImGui::PushID(static_cast<int>(key));
                changed |= DrawValue(shownKey.c_str(), *type.element, engine::MapValue(type, value, key),
                                     nullptr, host, immediate);
                ImGui::PopID();
            }
            ImGui::TreePop();
        }
        return changed;
    }
    case FieldKind::Struct: {
        bool changed = false;
        if (ImGui::TreeNode(label)) {
            int n = 0;
            for (const engine::FieldInfo& f : *type.Fields()) {
                ImGui::PushID(n++);
                // Passes the member's own description, so ranges declared inside the struct apply,
                // unlike for list elements and map values.
                changed |= DrawValue(f.name.c_str(), *f.type, f.AddressIn(value), &f, host, immediate);
                ImGui::PopID();
            }
            ImGui::TreePop();
        }
        return changed;
    }
    // Events are shown as a label and cannot be edited, so they never report a change.
    case FieldKind::Event:
        ImGui::TextDisabled("%s: bindings", label);
        return false;
    }
    return false;
}

} // namespace editor
