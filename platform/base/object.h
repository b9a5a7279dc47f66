#pragma once

#include <memory>
#include <string>
#include <utility>

namespace engine {

class TypeInfo;
struct Provenance; // assets/provenance.h

/// Base of everything the scene or the asset store owns: a name, an instance id and a
/// destroyed state. Objects live in shared ownership (the scene, a template or the asset
/// store holds them; a running job may keep one's memory alive), and every handle to one
/// (Ref<T>) reads as nothing once it is destroyed.
class Object : public std::enable_shared_from_this<Object> {
public:
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::string& GetName() const { return name_; }
    virtual void SetName(std::string name) { name_ = std::move(name); }
    /// Unique for the whole run; never reused.
    int GetInstanceID() const { return instanceId_; }
    /// True once the object has actually been destroyed (a deferred destroy is carried out
    /// at the end of the frame; until then the object is still live).
    bool IsDestroyed() const { return destroyed_; }
    /// The reflection description of the object's concrete type.
    virtual const TypeInfo& GetType() const = 0;
    /// What a reference to this object as an asset stands for: itself, or a template's root.
    virtual Object* AssetRoot() { return this; }
    /// The asset file a reference to this object is written as; empty when it names none.
    virtual std::string AssetPath() const { return {}; }
    /// Where the asset store read it from (a file and the JSON pointers of its entry); nullptr
    /// for what code made. Clones share their original's.
    const std::shared_ptr<const Provenance>& GetProvenance() const { return provenance_; }
    void SetProvenance(std::shared_ptr<const Provenance> provenance) { provenance_ = std::move(provenance); }

protected:
    Object();
    void MarkDestroyed() { destroyed_ = true; }
    friend class World;
    friend class GameObject;
    /// Set while the destroy is being carried out, so a hook cannot start it twice.
    bool dying_ = false;

private:
    std::string name_;
    int instanceId_;
    bool destroyed_ = false;
    std::shared_ptr<const Provenance> provenance_;
};

} // namespace engine
