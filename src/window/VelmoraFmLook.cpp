#include "window/VelmoraFmLook.h"

#include <QGroupBox>
#include <QWidget>

namespace velmora {

namespace {
// Navy and green as 0xRRGGBB: what the cursors' exclusive-or pens give on white.
constexpr QRgb kNavy = 0x000080;
constexpr QRgb kGreen = 0x008000;
}  // namespace

void ColourCursorFields(QWidget& form) {
  const struct {
    const char* Field;
    QRgb Colour;
  } fields[] = {
      {"t1CursorEdit", kNavy},      {"In1CursorEdit", kNavy},    {"Out1CursorEdit", kNavy},
      {"t1CursorNormEdit", kNavy},  {"y1CursorNormEdit", kNavy}, {"t2CursorEdit", kGreen},
      {"In2CursorEdit", kGreen},    {"Out2CursorEdit", kGreen},  {"t2CursorNormEdit", kGreen},
      {"y2CursorNormEdit", kGreen},
  };
  for (const auto& [name, colour] : fields) {
    auto* field = form.findChild<QWidget*>(name);
    if (!field) continue;
    QPalette palette = field->palette();
    palette.setColor(QPalette::Text, QColor(colour));
    field->setPalette(palette);
  }
}

void KeepGroupsAtTheirWidth(QWidget& form) {
  for (QGroupBox* group : form.findChildren<QGroupBox*>())
    group->setSizePolicy(QSizePolicy::Maximum, group->sizePolicy().verticalPolicy());
}

}  // namespace velmora
