/*
 * Rewrites the sheet's text in two passes, pixel lengths first and then url references, each
 * copying what lies between its matches unchanged; the quoting helper works apart from them.
 */
#include "ui/style.h"

#include <QRegularExpression>
#include <cmath>

namespace zova::ui {

QString PrepareStyleSheet(const QString& qss, double scale, const QString& skin_dir) {
  static const QRegularExpression px(QStringLiteral("(\\d+(?:\\.\\d+)?)px"));
  static const QRegularExpression url(QStringLiteral("url\\(\\s*['\"]?([^'\")]+)['\"]?\\s*\\)"));
  QString out;
  out.reserve(qss.size());
  qsizetype last = 0;
  for (auto it = px.globalMatch(qss); it.hasNext();) {
    const auto m = it.next();
    out += QStringView(qss).mid(last, m.capturedStart() - last);
    const double value = m.captured(1).toDouble();
    // The pattern takes no sign, so a minus is copied as plain text: "-3px" at scale 1.5 gives
    // lround(4.5) = 5, hence "-5px".
    long scaled = std::lround(value * scale);
    if (value > 0 && scaled < 1) scaled = 1;  // hairlines stay visible
    out += QString::number(scaled) + QStringLiteral("px");
    last = m.capturedEnd();
  }
  out += QStringView(qss).mid(last);

  QString result;
  result.reserve(out.size());
  // Offsets now count in out, whose length the first pass may have changed.
  last = 0;
  for (auto it = url.globalMatch(out); it.hasNext();) {
    const auto m = it.next();
    result += QStringView(out).mid(last, m.capturedStart() - last);
    const QString ref = m.captured(1).trimmed();
    // A leading ":" is a Qt resource path.
    const bool absolute = ref.startsWith(u'/') || ref.startsWith(u':') || ref.contains(u"://");
    result += QStringLiteral("url(") + (absolute ? ref : skin_dir + u'/' + ref) + u')';
    last = m.capturedEnd();
  }
  result += QStringView(out).mid(last);
  return result;
}

QString QuotedSheetString(QString text) {
  text.remove(QLatin1Char('"'));
  text.remove(QLatin1Char('\\'));
  // Empty text gives the two quotes alone, which FontFamilyList drops by their size.
  return QLatin1Char('"') + text + QLatin1Char('"');
}

}  // namespace zova::ui
