#include "shell/listing_filter.h"

#include <QString>
#include <QStringList>
#include <string>

#include "store/text_codec.h"

namespace orv {

namespace {

QString Decoded(std::string_view bytes) {
  std::string utf8 = DisplayText(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).trimmed();
}

// Everything a word may be found in, folded, one blank between fields.
QString Haystack(const DOC& d) {
  QString hay = QString::number(d.iUDI);
  for (std::string_view field :
       {d.cOldFileName.view(), d.zsTo.view(), d.zsFrom.view(), d.zsSubject.view()})
    hay += u' ' + Decoded(field);
  hay += QStringLiteral(" %1/%2/%3").arg(d.iMonth).arg(d.iDay).arg(1900 + d.iYear);
  return FoldForFilter(hay);
}

}  // namespace

QString FoldForFilter(const QString& text) {
  QString decomposed = text.normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (QChar c : decomposed)
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  return out.toCaseFolded();
}

struct ListingFilter::Kept {
  std::vector<QString> hay;       // one per document seen
  std::uint32_t first_entry = 0;  // to tell another list from this one grown
  std::uint32_t last_entry = 0;
};

ListingFilter::ListingFilter() : kept_(std::make_unique<Kept>()) {}
ListingFilter::~ListingFilter() = default;

void ListingFilter::Clear() { kept_->hay.clear(); }

FilterAnswer ListingFilter::Match(const DocList& docs, std::string_view text) {
  Kept& k = *kept_;
  std::size_t n = k.hay.size();
  if (n > docs.size() ||
      (n > 0 && (docs.front().lpUDI != k.first_entry || docs[n - 1].lpUDI != k.last_entry)))
    k.hay.clear();
  for (std::size_t i = k.hay.size(); i < docs.size(); ++i) k.hay.push_back(Haystack(docs[i]));
  if (!docs.empty()) {
    k.first_entry = docs.front().lpUDI;
    k.last_entry = docs.back().lpUDI;
  }

  QStringList words =
      FoldForFilter(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())))
          .split(u' ', Qt::SkipEmptyParts);
  FilterAnswer answer;
  for (std::size_t i = 0; i < docs.size(); ++i) {
    bool all = true;
    for (const QString& w : words)
      if (!k.hay[i].contains(w)) {
        all = false;
        break;
      }
    if (all) answer.docs.push_back(i);
  }
  return answer;
}

}  // namespace orv
