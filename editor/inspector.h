#pragma once

#include "editor/edit_history.h"
#include "editor/sources.h"

#include "platform/base/json_text.h"
#include "platform/object/component.h"
#include "platform/object/game_object.h"

#include <glm/vec3.hpp>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace editor {

/// What the inspector asks of the editor around it.
class InspectorHost {
public:
    virtual ~InspectorHost() = default;
    /// An edit the author made, already applied to the live scene: into the history and files.
    virtual void Commit(Edit edit) = 0;
    virtual const ObjectSource* SourceOf(const engine::GameObject& object) const = 0;
    /// The value a file holds at a pointer now (with the edits so far), as JSON text, if any.
    virtual std::optional<std::string> FileValue(const std::string& file,
                                                 const std::string& pointer) const = 0;
    /// The scene's objects a reference may name.
    virtual std::vector<engine::GameObject*> SceneObjects() const = 0;
    /// Every file under the asset folder, '/'-separated and sorted.
    virtual const std::vector<std::string>& AssetFiles() const = 0;
    /// An edit that cannot be written: its line is shown, and the edit was taken back.
    virtual void Refuse(const std::string& why) = 0;
    /// Notes the widget just laid out under a label ("Type.field"), for whoever drives the UI.
    virtual void MarkItem(const std::string& label) = 0;
};

/// The selected object's name, active flag, pose and components, each field drawn from its
/// reflected description: numbers as drag fields held to their ranges, booleans as boxes,
/// enums as lists, colours with a picker, vectors, references as a list of the objects (or
/// asset files) of the right type, lists, dictionaries and structs as trees. A value is
/// written into the live object as it is dragged; the edit is committed when the widget lets go.
class Inspector {
public:
    void Draw(engine::GameObject& object, InspectorHost& host);
    /// The pose written for a rotation: the Euler angles the file spells (so -18 is not
    /// rewritten as 342), as far as they give the same rotation.
    static glm::vec3 EulerFor(const engine::GameObject& object, const InspectorHost& host);

    /// Where a component's field lives in its file: "/objects/E/components/K/<name>", or under
    /// "fields" for a field named as the entry's own keys ("type", "enabled").
    static std::string FieldPointer(const EntryRef& body, size_t componentIndex, const std::string& field);
    /// The index of a component among its object's file entry's components (the transform is
    /// none of them).
    static std::optional<size_t> ComponentIndex(const engine::GameObject& object,
                                                const engine::Component& component);

private:
    void DrawComponent(engine::Component& component, size_t index, const ObjectSource* source,
                       InspectorHost& host);
    bool DrawField(const engine::FieldInfo& field, engine::Component& component, InspectorHost& host,
                   bool& immediate);
    bool DrawValue(const char* label, const engine::FieldType& type, void* value,
                   const engine::FieldInfo* field, InspectorHost& host, bool& immediate);
    void DrawPose(engine::GameObject& object, const ObjectSource* source, InspectorHost& host);
    /// A reference field set to another target: written as the file names it ({"ref": id} of an
    /// object of the same file, {"asset": path}, or null), or refused.
    void CommitReference(const engine::FieldInfo& field, engine::Component& component, engine::Object* before,
                         size_t index, const ObjectSource* source, InspectorHost& host);

    /// The component whose fields are being drawn, and where it came from: a reference lists
    /// only what its file can name (the objects of the same file, in the same tree).
    const engine::Component* drawing_ = nullptr;
    const ObjectSource* drawingSource_ = nullptr;
    /// The value of the widget being dragged as it was when the drag began.
    std::optional<std::string> pending_;
    char nameBuffer_[256] = {};
    const engine::GameObject* nameOf_ = nullptr;
};

/// A value for a file as JSON text: colours in the "#rrggbb" spelling when the file spells them so.
std::string ForFile(const engine::Json& value, const std::optional<std::string>& inFile);

} // namespace editor
