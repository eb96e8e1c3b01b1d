// Qt Test data tables written from plain tables of cases.
#ifndef TESTS_GUI_QT_DATA_ROWS_H_
#define TESTS_GUI_QT_DATA_ROWS_H_

#include <QString>
#include <QTest>
#include <cstddef>
#include <initializer_list>
#include <utility>

// A data table of one text column, a row a (name, text) pair.
inline void AddTextRows(
    const char* column,
    std::initializer_list<std::pair<const char*, const char*>> rows) {
  QTest::addColumn<QString>(column);
  for (const auto& [name, text] : rows) QTest::newRow(name) << QString(text);
}

inline QString QtText(const char* text) { return QString(text); }
inline QString QtText(const char16_t* text) { return QString::fromUtf16(text); }

// A data table of a rule's cases: the columns "in" and "out".
template <typename Case, std::size_t kCount>
void AddRuleRows(const Case (&cases)[kCount]) {
  QTest::addColumn<QString>("in");
  QTest::addColumn<QString>("out");
  for (const Case& c : cases) {
    QTest::newRow(c.name) << QtText(c.in) << QtText(c.out);
  }
}

#endif  // TESTS_GUI_QT_DATA_ROWS_H_
