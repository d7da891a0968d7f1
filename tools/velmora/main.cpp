// velmora: the block's identification and model simulation from the command line.

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <system_error>

#include <CLI/CLI.hpp>
#include <QBuffer>
#include <QGuiApplication>

#include "components/OrbFamily.h"
#include "design/VelmoraControllerText.h"
#include "plot/qt/OrbOffscreen.h"
#include "tools/velmora/VelmoraCommandLine.h"
#include "tools/velmora/VelmoraIdentifyCommand.h"
#include "tools/velmora/VelmoraOutputFile.h"
#include "tools/velmora/VelmoraTuneReport.h"
#include "views/qt/VelmoraControllerPlot.h"
#include "views/qt/VelmoraViewsQt.h"

namespace {

// One image as dir/name.png under the command line's write policy; the error, or "".
std::string WritePng(const QImage& image, const std::string& dir, const std::string& name,
                     const std::string& plot) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  std::string error;
  if (!image.save(&buffer, "PNG"))
    error = "cannot encode plot " + plot;
  else
    velmora::WriteOutputFile(velmora::PathInFolder(dir, name + ".png"),
                             std::string_view(png.constData(), png.size()), error);
  return error;
}

// The plots are drawn by the window's own routines, which need a GUI
// application; without a display it runs offscreen. Returns the error of the
// first image that could not be written. With a comparison, its plot follows,
// and with the controllers theirs.
std::string WritePlotImages(velmora::TBlockState& state, const std::string& dir,
                            const std::optional<std::vector<velmora::TCompareRow>>& comparison,
                            const std::optional<velmora::TTuneResult>& tuned) {
  orb::OffscreenWithoutDisplay();
  static int argc = 1;
  static char name[] = "velmora";
  static char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);
  velmora::TPlotViews views(state);
  for (int n = 1; n <= 4; ++n) {
    std::string error = WritePng(velmora::RenderPlot(views, n, velmora::kPlotImageSize), dir,
                                 "PaintBox" + std::to_string(n), std::to_string(n));
    if (!error.empty()) return error;
  }
  if (!comparison) return "";
  std::string error =
      WritePng(velmora::RenderComparePlot(state, *comparison, velmora::kPlotImageSize), dir,
               "Vergleich", "Vergleich");
  if (!error.empty() || !tuned) return error;
  const auto selected = velmora::DefaultSelection(tuned->Rows);
  return WritePng(velmora::RenderControllerPlot(tuned->Rows, selected, velmora::kPlotImageSize),
                  dir, "Regler", "Regler");
}

// The family settings and the string library, as the block library loads them.
struct TFamilyModules {
  TFamilyModules() { orb::InitFamilyModules(); }
  ~TFamilyModules() { orb::DoneFamilyModules(); }
};

int Main(int argc, char** argv) {
  CLI::App app{"Velmora: plant identification from recorded step responses"};
  velmora::TCommandLine line;
  velmora::AddCommands(app, line);
  try {
    app.parse(argc, argv);
  } catch (const CLI::Success& e) {
    return app.exit(e);  // --help
  } catch (const CLI::ParseError& e) {
    std::cerr << "velmora: " << e.what() << "\n";  // one line, without CLI11's hint
    return 2;
  }
  const TFamilyModules family;
  velmora::RemoveTemporariesOnSignals();
  if (*line.IdentifyCommand)
    return velmora::RunIdentifyCommand(line, WritePlotImages, std::cout, std::cerr);
  return velmora::RunSimulate(line.Simulate);
}

}  // namespace

// Any other exception ends the program with its message, as the runtime does.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char** argv) {
  try {
    return Main(argc, argv);
  } catch (const std::bad_alloc&) {
    std::cerr << "velmora: out of memory\n";
    return 2;
  } catch (const std::system_error& e) {  // a resource the system refused, such as a thread
    std::cerr << "velmora: " << e.what() << "\n";
    return 2;
  }
}
