/*
 * Matches records by id over a plain list of borrowed pointers. Lookups and removals dereference
 * the entries without a null check, which holds because addWorkbook drops a null.
 */
#include "workbooks/workbookslist.h"

#include "workbooks/workbook.h"

#include <algorithm>

bool categoryLessThan(const CWorkbook *first, const CWorkbook *second)
{
    return first->m_topicCode < second->m_topicCode;
}

CWorkbooksList::CWorkbooksList(QObject *parent)
    : QObject(parent)
{
}

CWorkbook *CWorkbooksList::getWorkbook(int index) const
{
    if (index < 0 || index >= m_list.size())
        return nullptr;
    return m_list.at(index);
}

bool CWorkbooksList::contains(const CWorkbook *record) const
{
    return record && containsId(record->m_id);
}

bool CWorkbooksList::containsId(const QString &id) const
{
    return std::any_of(m_list.cbegin(), m_list.cend(), [&id](const CWorkbook *w) { return w->m_id == id; });
}

void CWorkbooksList::addWorkbook(CWorkbook *record)
{
    if (record)
        m_list.append(record);
}

// Stops at the first match: the later entries have just moved down one place, and another entry
// with the same id has to stay.
void CWorkbooksList::removeWorkbook(const QString &id)
{
    for (int i = 0; i < m_list.size(); ++i) {
        if (m_list.at(i)->m_id == id) {
            m_list.removeAt(i);
            return;
        }
    }
}

// remove_if only gathers the kept entries at the front, in their order; erase then cuts the
// leftover tail.
void CWorkbooksList::removeEveryWorkbook(const QString &id)
{
    m_list.erase(std::remove_if(m_list.begin(), m_list.end(), [&id](const CWorkbook *w) { return w->m_id == id; }),
        m_list.end());
}

void CWorkbooksList::sortByCategory()
{
    if (m_list.size() < 2)
        return;
    std::sort(m_list.begin(), m_list.end(), categoryLessThan);
}
