/*
 * Converts doubles to and from text in the default QLocale, with group separators left out of the
 * output; parsing trims surrounding blanks and raises EConvertError when the locale cannot read
 * the text.
 */
#include "platform/gui/LocaleNumbers.h"

#include <QLocale>
#include <QString>

namespace velmora {

namespace {
QLocale UserLocale() {
  QLocale l;
  l.setNumberOptions(QLocale::OmitGroupSeparator);
  return l;
}
}  // namespace

std::string FormatFixed(double AValue, int ADecimals) {
  return UserLocale().toString(AValue, 'f', ADecimals).toStdString();
}

double StrToFloat(const std::string& AText) {
  bool ok = false;
  const double v = UserLocale().toDouble(QString::fromStdString(AText).trimmed(), &ok);
  if (!ok) throw EConvertError(Format("'%s' is not a valid floating point value", AText));
  return v;
}

}  // namespace velmora
