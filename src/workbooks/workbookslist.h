#pragma once
// An ordered list of workbook records. A record may sit in several lists at once; lists never
// free the records they hold.

#include <QList>
#include <QObject>
#include <QString>

class CWorkbook;

// True when the first record's topic code is less than the second's.
bool categoryLessThan(const CWorkbook *first, const CWorkbook *second);

// True when some element of the first list occurs in the second; false when either is empty.
template <typename T> bool hasCommonItem(const QList<T> &first, const QList<T> &second)
{
    for (const T &item : first) {
        if (second.contains(item))
            return true;
    }
    return false;
}

class CWorkbooksList : public QObject
{
    Q_OBJECT
public:
    explicit CWorkbooksList(QObject *parent = nullptr);

    int count() const { return m_list.size(); }
    // Null outside the list.
    CWorkbook *getWorkbook(int index) const;
    // Compares ids, not pointers.
    bool contains(const CWorkbook *record) const;
    bool containsId(const QString &id) const;
    // Appends without looking for a record with the same id.
    void addWorkbook(CWorkbook *record);
    // Removes the first entry with the id.
    void removeWorkbook(const QString &id);
    // Removes every entry with the id: a workbook that went leaves no tile behind.
    void removeEveryWorkbook(const QString &id);
    void clear() { m_list.clear(); }
    // By topic code, ascending; equal codes may change order.
    void sortByCategory();

    QList<CWorkbook *> m_list;
};
