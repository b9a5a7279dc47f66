#include "platform/object/method_binding.h"
#include "platform/object/reflect.h"

namespace engine {
namespace {

/// The registered type a binding names, or nullptr for "every component".
const TypeInfo* NamedType(const MethodBinding& b) {
    return b.component.empty() ? nullptr : TypeRegistry::Get().Find(b.component);
}

bool Matches(const Component& c, const TypeInfo* named) {
    return !c.IsDestroyed() && (named == nullptr || c.GetType().IsA(*named));
}

bool Takes(const Component& c, const MethodBinding& b, const std::type_info* argType) {
    const TypeInfo& type = c.GetType();
    return (argType != nullptr && type.FindMethod(b.method, argType) != nullptr) ||
           type.FindMethod(b.method, nullptr) != nullptr;
}

} // namespace

void MethodBinding::Describe(StructBuilder<MethodBinding>& b) {
    b.Field("target", &MethodBinding::target)
        .Field("component", &MethodBinding::component)
        .Field("method", &MethodBinding::method);
}

int MethodBinding::Call(const std::type_info* argType, const void* arg) const {
    GameObject* go = target.Get();
    if (go == nullptr || method.empty()) return 0;
    const TypeInfo* named = NamedType(*this);
    if (!component.empty() && named == nullptr) return 0;
    // Walked by index, holding the component being called, so a call may add or remove
    // components of the target without a copy of the list each time (this runs every frame for
    // the touch notifications). A component added is reached; one removed ahead of the walk
    // shifts the next one into the place just called, which is then not called this time.
    const auto& components = go->Components();
    int called = 0;
    for (size_t i = 0; i < components.size(); ++i) {
        const std::shared_ptr<Component> c = components[i];
        if (c->IsDestroyed() || !Matches(*c, named)) continue;
        const bool ok = argType ? c->InvokeWith(method, *argType, arg) : c->Invoke(method);
        if (ok) ++called;
    }
    return called;
}

bool MethodBinding::Resolves(const std::type_info* argType) const {
    GameObject* go = target.Get();
    if (go == nullptr || method.empty()) return false;
    const TypeInfo* named = NamedType(*this);
    if (!component.empty() && named == nullptr) return false;
    for (auto& c : go->Components())
        if (Matches(*c, named) && Takes(*c, *this, argType)) return true;
    return false;
}

namespace detail {

bool CheckBinding(const MethodBinding& b, const std::type_info* argType, const std::string& argName,
                  LoadContext& ctx) {
    if (b.target.Get() == nullptr) {
        LoadContext::Scope scope(ctx, "target");
        return ctx.Fail("a call needs a target object");
    }
    if (b.method.empty()) {
        LoadContext::Scope scope(ctx, "method");
        return ctx.Fail("a call needs a method name");
    }
    if (!b.component.empty() && NamedType(b) == nullptr) {
        LoadContext::Scope scope(ctx, "component");
        return ctx.Fail("unknown component type \"" + b.component + "\"");
    }
    if (!b.Resolves(argType)) {
        LoadContext::Scope scope(ctx, "method");
        const std::string where = b.component.empty()
                                      ? "no component of \"" + b.target->GetName() + "\""
                                      : "no " + b.component + " on \"" + b.target->GetName() + "\"";
        return ctx.Fail(where + " has a method \"" + b.method + "\" taking " + argName);
    }
    return true;
}

} // namespace detail
} // namespace engine
