/*
 * Gives animator controllers their loadable fields, their lookups by name and the check that
 * refuses inconsistent data. States refer to each other by name, and FindState turns a name into
 * an index by a linear search that the default-state lookup and Check share. Check goes through
 * the states, then the default state, then the transitions, and stops at the first failure; the
 * registration at the end ties it to the type together with the fields.
 */
#include "platform/anim/animator_controller.h"

#include "platform/object/reflect.h"

namespace engine {

void AnimatorState::Describe(StructBuilder<AnimatorState>& b) {
    b.Field("name", &AnimatorState::name)
        .Field("speed", &AnimatorState::speed, FieldRange::Between(0, 100))
        .Field("clip", &AnimatorState::clip);
}

void AnimatorTransition::Describe(StructBuilder<AnimatorTransition>& b) {
    b.Field("from", &AnimatorTransition::from)
        .Field("to", &AnimatorTransition::to)
        .Field("trigger", &AnimatorTransition::trigger);
}

int AnimatorController::FindState(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::DefaultStateIndex() const {
    // A set name that matches no state gives -1 even when there are states; Check refuses such a
    // controller.
    if (defaultState.empty()) return states.empty() ? -1 : 0;
    return FindState(defaultState);
}

bool AnimatorController::HasTrigger(std::string_view trigger) const {
    for (const AnimatorTransition& t : transitions)
        if (t.trigger == trigger) return true;
    return false;
}

bool AnimatorController::Check(LoadContext& ctx) const {
    if (states.empty()) return ctx.Fail("a controller needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        // Both scopes last for the whole iteration, so a failure further down is reported under
        // this element's path.
        LoadContext::Scope statesScope(ctx, "states");
        LoadContext::Scope scope(ctx, i);
        const AnimatorState& s = states[i];
        if (s.name.empty()) return ctx.Fail("a state needs a \"name\"");
        // FindState returns the first match, so a repeated name gives a smaller index: with "Idle"
        // at 0 and 2, the pass for i = 2 gets 0 and fails.
        if (FindState(s.name) != static_cast<int>(i))
            return ctx.Fail("two states are named \"" + s.name + "\"");
        // Written as a negation so that NaN, for which each comparison is false, is refused too.
        if (!(s.speed >= 0)) {
            LoadContext::Scope speed(ctx, "speed");
            return ctx.Fail("a state's speed must be 0 or more");
        }
        LoadContext::Scope clip(ctx, "clip");
        if (!s.clip.Check(ctx)) return false;
    }
    if (!defaultState.empty() && FindState(defaultState) < 0) {
        LoadContext::Scope scope(ctx, "defaultState");
        return ctx.Fail("no state is named \"" + defaultState + "\"");
    }
    for (size_t i = 0; i < transitions.size(); ++i) {
        LoadContext::Scope transitionsScope(ctx, "transitions");
        LoadContext::Scope scope(ctx, i);
        const AnimatorTransition& t = transitions[i];
        // ANY_STATE is accepted for `from` only; `to` has to name a listed state.
        if (t.from != AnimatorTransition::ANY_STATE && FindState(t.from) < 0) {
            LoadContext::Scope from(ctx, "from");
            return ctx.Fail("no state is named \"" + t.from + "\" (\"*\" is any state)");
        }
        if (FindState(t.to) < 0) {
            LoadContext::Scope to(ctx, "to");
            return ctx.Fail("no state is named \"" + t.to + "\"");
        }
        if (t.trigger.empty()) return ctx.Fail("a transition needs a \"trigger\"");
    }
    return true;
}

SNAPFIT_REGISTER(AnimatorController, void) {
    t.Field("defaultState", &AnimatorController::defaultState)
        .Field("states", &AnimatorController::states)
        .Field("transitions", &AnimatorController::transitions)
        .Check([](const AnimatorController& c, LoadContext& ctx) { return c.Check(ctx); });
}

} // namespace engine
