// The window's pictures, drawn at run time: the toolbar images (22 x 22, in
// the order the toolbar refers to them) and the 32 x 32 block icon.
#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>

namespace velmora {

enum : int {
  kImageOptions = 0,
  kImageInfo = 1,
  kImageSaveCurve = 2,
  kImageInputNorm = 3,
  kImageOutputNorm = 4,
  kImageCommonAxis = 5,
  kImagePrint = 6,
  kImageCursor = 7,
  kImageHelp = 8,
  kImageCount = 9,
};

// ImageList1 of the toolbar.
QList<QPixmap> ToolbarImages();
QPixmap BlockPicture();  // 32 x 32
QIcon BlockIcon();

}  // namespace velmora
