// zova_ui_gallery: the example window of the windowing layer. It builds "XML_GALLERY" from the
// skin folder with every standard control and our own controls, animates the key lights with a
// control timer, colours the keys chosen by a rubber-band drag, and puts an icon in the tray.
//
//   zova_ui_gallery [--lang N] [--dpi 96|144]     N: index in DefaultData/Language.config

#include <QApplication>
#include <QComboBox>
#include <QCommandLineParser>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <cmath>

#include "platform/paths.h"
#include "ui/color_palette.h"
#include "ui/control_names.h"
#include "ui/controls.h"
#include "ui/fonts.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tray_menu.h"
#include "ui/window.h"
#include "widgets/control_math.h"
#include "widgets/image_buttons.h"
#include "widgets/key_button.h"
#include "widgets/register.h"
#include "widgets/select_panel.h"
#include "widgets/wnd_ui.h"

namespace {

using namespace zova::ui;
using zova::widgets::CDeviceKeyButtonUI;

constexpr int kLightTimer = 1;

// InitWindow looks the controls up once and keeps plain pointers to them. Afterwards Notify only
// changes phase_ or custom_ and calls PaintLights, which recomputes the colour of each key from
// those two and the brightness slider.
class CGalleryWnd : public WindowImplBase {
 public:
  QString GetSkinFile() const override { return QStringLiteral("XML_GALLERY"); }
  QString GetWindowClassName() const override { return QStringLiteral("GalleryWnd"); }

  // Gives the layout to use for a class name met in the skin; an empty string means this window
  // has none for it.
  QString GetPlaceholderFile(const QString& class_name) override {
    if (class_name.compare(QStringLiteral("GalleryCardUI"), Qt::CaseInsensitive) == 0) {
      return QStringLiteral("XML_GALLERY_CARD");
    }
    return QString();
  }

  void InitWindow() override {
    panel_ = FindControl<zova::widgets::CSelectPanelUI>(QStringLiteral("device_key_light"));
    // Only direct children of the panel are collected, so a key nested in another widget would be
    // neither animated nor coloured. Without a panel the list is empty and keys_ stays empty.
    for (QObject* child : panel_ ? panel_->children() : QObjectList()) {
      if (auto* key = qobject_cast<CDeviceKeyButtonUI*>(child)) keys_.push_back(key);
    }
    for (const char* name : {"key_16", "key_29", "key_30", "key_31"}) {  // W A S D: reassigned
      if (auto* key = FindControl<CDeviceKeyButtonUI>(QString::fromLatin1(name))) {
        key->SetKeySetImageFlag(true);
      }
    }
    if (auto* key = FindControl<CDeviceKeyButtonUI>(QStringLiteral("key_18"))) {
      key->SetKeyUnsetImageFlag(true);  // R: the key being edited
      key->SetCurrentKey(true);
    }
    palette_ = FindControl<CColorPaletteUI>(QStringLiteral("deng_Color_Pallet"));
    if (palette_) palette_->SetSelectColor(QColor(0, 217, 255));
    // Both initial selections are made with notify false, so they raise no "itemselect" while the
    // window is still being set up.
    SelectItem(FindControl(QStringLiteral("light_combo_modeSelect")), 2, false);
    SelectItem(FindControl(QStringLiteral("macro_name_list")), 0, false);
    if (auto* host = FindControl<zova::widgets::CWndUI>(QStringLiteral("native_host"))) {
      auto* hosted = new QLabel(QStringLiteral("v1.0.2  ·  FW 2.14"), this);
      hosted->setAlignment(Qt::AlignCenter);
      hosted->setStyleSheet(QStringLiteral("color:#5D6577; font-size:11px;"));
      host->Attach(hosted);
    }
    // Paints the first frame now; otherwise the keys would have no colours until the first timer
    // notification.
    PaintLights();
    SetTimer(panel_, kLightTimer, 60);
    tray_.CreateTrayIcon(
        this, QIcon(CResourceManager::Instance().ResolvePath(QStringLiteral("common/logo.svg"))),
        QStringLiteral("AT42 ZOVA"));
  }

  void Notify(TNotifyUI& msg) override {
    const QString name = SenderName(msg);
    const QByteArray n = name.toUtf8();
    // The view points into the buffer of n, so n has to stay a named local for as long as sv is
    // used.
    const std::string_view sv(n.constData(), n.size());
    if (msg.sType == QLatin1String(kNotifyTimer) && msg.pSender == panel_) {
      // PaintLights takes the sum with phase_ modulo 360, so steps of 4 bring the rainbow back to
      // its start after 90 ticks.
      phase_ += 4;
      PaintLights();
    } else if (msg.sType == QLatin1String(kNotifyClick)) {
      if (EqualsNoCase(sv, "closebtn"))
        Close(0);
      else if (EqualsNoCase(sv, "minbtn"))
        showMinimized();
      else if (EqualsNoCase(sv, "default_btn")) {
        custom_.clear();
        PaintLights();
      }
    } else if (msg.sType == QLatin1String(kNotifySelectChanged) && IsSelected(msg.pSender)) {
      // The position in this array is the page index: selecting "macro_Op_tab" shows page 2. The
      // order must therefore follow the pages of the stack. The IsSelected test above keeps an
      // option that is losing its selection from switching the page.
      const char* tabs[] = {"deng_Op_tab", "key_Op_tab", "macro_Op_tab", "system_Op_tab"};
      for (int i = 0; i < 4; ++i) {
        if (EqualsNoCase(sv, tabs[i])) {
          SelectItem(FindControl(QStringLiteral("device_function_switch")), i);
        }
      }
    } else if (msg.sType == QLatin1String(kNotifyValueChanged) ||
               msg.sType == QLatin1String(kNotifyMoveValueChanged)) {
      auto* slider = qobject_cast<QSlider*>(msg.pSender);
      if (slider &&
          (EqualsNoCase(sv, "deng_light_slider") || EqualsNoCase(sv, "deng_speed_slider"))) {
        // The label name is derived from the slider name by replacing the part from the last
        // underscore: "deng_light_slider" gives "deng_light_value".
        const QString label = name.left(name.lastIndexOf(u'_')) + QStringLiteral("_value");
        SetText(FindControl(label), QString::number(slider->value()));
        PaintLights();
      }
    } else if (msg.sType == QLatin1String(kNotifyColorChanged) && palette_) {
      const QColor c = palette_->GetSelectColor();
      SetText(FindControl(QStringLiteral("deng_edit_R")), QString::number(c.red()));
      SetText(FindControl(QStringLiteral("deng_edit_G")), QString::number(c.green()));
      SetText(FindControl(QStringLiteral("deng_edit_B")), QString::number(c.blue()));
    } else if (msg.sType == QLatin1String("click_select_end")) {
      // Keys touched by the drag take the palette's colour.
      const QColor c = palette_ ? palette_->GetSelectColor() : QColor(Qt::white);
      for (CDeviceKeyButtonUI* key : keys_) {
        // A later drag over the same key replaces its colour. Entries stay until "default_btn"
        // empties the map, which returns the keys to the rainbow.
        if (key->GetKeySelected()) custom_[key] = c;
      }
      PaintLights();
    }
  }

  std::intptr_t HandleMessage(const TMessage& msg, bool& handled) override {
    if (msg.id == kMsgTrayIcon) {
      handled = true;
      // A left release toggles the window: hidden or minimised, it is shown; otherwise ShowWindow
      // gets false. Any other value of lParam opens the menu at the cursor.
      if (msg.lParam == kTrayLeftUp)
        ShowWindow(!isVisible() || isMinimized());
      else
        CMenuWnd::Show(this, QStringLiteral("XML_MENU"), QCursor::pos());
    } else if (msg.id == kMsgMenuCommand) {
      handled = true;
      if (msg.data == "exit") Close(0);
    }
    return 0;
  }

 private:
  // A rainbow running across the board; keys coloured by a drag keep their colour.
  void PaintLights() {
    auto* brightness = FindControl<QSlider>(QStringLiteral("deng_light_slider"));
    // Slider value 0 still gives level 55, so the keys never go fully dark there; value 4 gives 55
    // + 200 = 255, the same level as when the slider is missing.
    const int level = brightness ? 55 + brightness->value() * 50 : 255;
    for (CDeviceKeyButtonUI* key : keys_) {
      QColor c;
      auto it = custom_.find(key);
      if (it != custom_.end()) {
        c = it->second;
      } else {
        // The hue follows the centre of the key, spread over 300 degrees across the panel, so the
        // two edges get different hues. With a panel 600 wide, a key at x 280 of width 40 and
        // phase 20: 300 * 300 / 600 + 20 = 170. std::max avoids dividing by a zero width. panel_
        // is not null here, because keys_ is filled only from its children.
        const int hue =
            ((key->x() + key->width() / 2) * 300 / std::max(1, panel_->width()) + phase_) % 360;
        c = QColor::fromHsv(hue, 230, 255);
      }
      key->SetLightPreview(zova::widgets::PackKeyLightColor(static_cast<uint8_t>(c.red()),
                                                            static_cast<uint8_t>(c.green()),
                                                            static_cast<uint8_t>(c.blue())),
                           level, true);
    }
    if (panel_) panel_->update();
  }

  zova::widgets::CSelectPanelUI* panel_ = nullptr;
  CColorPaletteUI* palette_ = nullptr;
  // Not owned: these are children of panel_. custom_ uses the same pointers as its keys, so a key
  // must not be deleted while either container holds it.
  std::vector<CDeviceKeyButtonUI*> keys_;
  std::map<CDeviceKeyButtonUI*, QColor> custom_;
  CTrayIcon tray_;
  int phase_ = 0;
};

}  // namespace

// The application object comes first because the font database and all widgets need it. Fonts,
// skin, language and control classes are then set up before the window is created.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QCommandLineParser parser;
  parser.addOption({QStringLiteral("lang"), QStringLiteral("language index"), QStringLiteral("n"),
                    QStringLiteral("1")});
  parser.addOption({QStringLiteral("dpi"), QStringLiteral("display scale"), QStringLiteral("dpi"),
                    QStringLiteral("96")});
  parser.addHelpOption();
  parser.process(app);

  // Loads the whole list at once instead of going through PrepareProgramFonts, so the on-demand
  // state of EnsureFontFace is left untouched.
  LoadFontFolder(QString::fromStdString((zova::program_dir() / "Font").string()),
                 ProgramFontFiles());
  auto& res = CResourceManager::Instance();
  res.SetResourcePath(QString::fromStdString(zova::skin_dir().string()));
  if (!res.LoadResource()) {
    std::fprintf(stderr, "zova_ui_gallery: no skin list in %s\n",
                 qPrintable(res.GetResourcePath()));
    return 1;
  }
  const auto table = ReadLanguageTable(
      QString::fromStdString((zova::default_data_dir() / "Language.config").string()));
  // Text that is not a number, including a negative one, converts to 0 and so picks the first
  // language. An index past the end of the table loads no language at all.
  const size_t lang = parser.value(QStringLiteral("lang")).toUInt();
  if (lang < table.size()) res.LoadLanguage(table[lang].file, table[lang].name);
  zova::widgets::RegisterControls();

  CGalleryWnd window;
  if (!window.Create(nullptr, QStringLiteral("gallery_title"))) return 1;
  // The scale is set before centring, so that any change of size it causes comes before the
  // position is worked out.
  window.SetDPI(parser.value(QStringLiteral("dpi")).toInt());
  window.CenterWindow();
  window.ShowWindow();
  return app.exec();
}
