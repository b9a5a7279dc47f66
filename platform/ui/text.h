#pragma once

#include "platform/object/enum_traits.h"
#include "platform/ui/graphic.h"

#include <string>

namespace engine {

/// Where a text block sits in its rectangle.
enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};

/// A text label: the string, its size and its place in the rectangle, in the graphic's colour.
/// Glyph quads need the font's atlas, which belongs to the renderer: the mesh of a label is
/// made there from these settings, and the mesh built here stays empty.
class Text : public Graphic {
    SNAPFIT_OBJECT(Text)
public:
    const std::string& GetText() const { return text_; }
    void SetText(std::string text);
    /// Height of a line in canvas units.
    float FontSize() const { return fontSize_; }
    void SetFontSize(float size);
    TextAnchor Alignment() const { return alignment_; }
    void SetAlignment(TextAnchor alignment);
    bool Bold() const { return bold_; }
    void SetBold(bool bold);

    static void Describe(TypeBuilder<Text>& t);

protected:
    void FillMesh(UiMesh& mesh) override;

private:
    std::string text_;
    float fontSize_ = 48;
    TextAnchor alignment_ = TextAnchor::MiddleCenter;
    bool bold_ = false;
};

} // namespace engine

SNAPFIT_ENUM(engine::TextAnchor, {"UpperLeft", engine::TextAnchor::UpperLeft},
             {"UpperCenter", engine::TextAnchor::UpperCenter}, {"UpperRight", engine::TextAnchor::UpperRight},
             {"MiddleLeft", engine::TextAnchor::MiddleLeft},
             {"MiddleCenter", engine::TextAnchor::MiddleCenter},
             {"MiddleRight", engine::TextAnchor::MiddleRight}, {"LowerLeft", engine::TextAnchor::LowerLeft},
             {"LowerCenter", engine::TextAnchor::LowerCenter},
             {"LowerRight", engine::TextAnchor::LowerRight});
