/*
 * Setters compare before they store, so assigning an unchanged value marks nothing dirty; text and
 * alignment changes dirty only the vertices, size and bold changes everything.
 */
#include "platform/ui/text.h"
#include "platform/object/reflect.h"

namespace engine {

void Text::SetText(std::string text) {
    if (text_ == text) return;
    text_ = std::move(text);
    SetVerticesDirty();
}

void Text::SetFontSize(float size) {
    if (fontSize_ == size) return;
    fontSize_ = size;
    SetAllDirty();
}

void Text::SetAlignment(TextAnchor alignment) {
    if (alignment_ == alignment) return;
    alignment_ = alignment;
    SetVerticesDirty();
}

void Text::SetBold(bool bold) {
    if (bold_ == bold) return;
    bold_ = bold;
    SetAllDirty();
}

void Text::FillMesh(UiMesh& /*mesh*/) {}

// The 1 to 1000 range is attached to the reflected field only; SetFontSize stores its argument
// without consulting it.
void Text::Describe(TypeBuilder<Text>& t) {
    t.Field("text", &Text::text_)
        .Field("fontSize", &Text::fontSize_, FieldRange::Between(1, 1000))
        .Field("alignment", &Text::alignment_)
        .Field("bold", &Text::bold_);
}

SNAPFIT_REGISTER(Text, Graphic) { Text::Describe(t); }

} // namespace engine
