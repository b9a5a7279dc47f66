/*
 * Fires one animator trigger on request, and fails the load of a file whose controller has no
 * transition for it.
 */
#include "game/play/human.h"

#include "platform/object/reflect.h"

namespace {
// Shared by SetAnim and the load check, so the two cannot drift apart.
constexpr const char* RUN_TRIGGER = "Run";
} // namespace

void Human::SetAnim() { animator->SetTrigger(RUN_TRIGGER); }

SNAPFIT_REGISTER(Human, void) {
    t.Field("animator", &Human::animator)
        .Required()
        .Method("SetAnim", &Human::SetAnim)
        .CheckInFile([](const Human& h, engine::LoadContext& ctx) {
            // The trigger SetAnim sets must start something.
            const engine::Animator* a = h.animator.Get();
            // An animator without a controller passes.
            if (a && a->controller && !a->controller->HasTrigger(RUN_TRIGGER)) {
                engine::LoadContext::Scope scope(ctx, "animator");
                return ctx.Fail(std::string("the animator's controller has no transition on the trigger \"") +
                                RUN_TRIGGER + "\"");
            }
            return true;
        });
}
