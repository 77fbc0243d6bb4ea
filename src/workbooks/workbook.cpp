/*
 * Holds one workbook's record and derives display texts from it. Sensor lists are first reduced to
 * a list of distinct measurement kinds, and the sensor text is built from that list, so the
 * conversion has to run before the text is asked for and again after a sensor list changes. Grade
 * level codes are turned into names through a static table.
 */
#include "workbooks/workbook.h"

#include "sensors/sensorinfo.h"
#include "sensors/sensorsmeasurements.h"
#include "workbooks/workbooksmanager.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>

namespace
{

// The lookup happens at the call, and the source text comes back when no translation is found.
QString gradeLevelName(const char *name)
{
    return QCoreApplication::translate("CWorkbook", name, "Workbook grade levels");
}

} // namespace

// Built at start-up, before a translator is installed.
const QList<WorkbookGradeLevel> CWorkbook::gradeLevelesInfo = {
    { 0, gradeLevelName("Kindergarten \u2013 2nd") },
    { 1, gradeLevelName("3rd \u2013 5th class") },
    { 2, gradeLevelName("Middle School") },
    { 3, gradeLevelName("High School") },
};

CWorkbook::CWorkbook(QObject *parent)
    : QObject(parent)
{
}

void CWorkbook::addDownloadItem(int kind)
{
    m_downloadItems.append(kind);
}

// Takes out one entry only: a kind added twice stays pending until it is removed twice. A kind not
// in the list changes nothing.
void CWorkbook::removeDownloadItem(int kind)
{
    m_downloadItems.removeOne(kind);
}

// The code is the row's position, so the table's order must follow its codes. Codes 1, 3 and 9
// give the names of rows 1 and 3, and 9 is skipped.
QString CWorkbook::getGradeLevelsString() const
{
    QStringList names;
    for (int code : m_gradeLevels) {
        // Codes come from the server: one the table has no row for adds nothing.
        if (code >= 0 && code < gradeLevelesInfo.size())
            names << gradeLevelesInfo.at(code).m_name;
    }
    if (names.isEmpty())
        return QString();
    return tr("Grade Levels") + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

QString CWorkbook::getRequieredSensorsString(bool) const
{
    CWorkbooksManager *manager = CWorkbooksManager::p_WorkbooksManager;
    // Without a manager (a record used on its own) a catalogue of our own names the kinds.
    CSensorsMeasurements fallback;
    const CSensorsMeasurements &catalogue = manager ? manager->m_sensorsMeasurements : fallback;
    QStringList names;
    for (WorkbookMeasurement m : m_measurements)
        names << catalogue.getMeasurementItem(m).m_name;
    // Sorted by displayed name, so the text does not depend on the order of the sensors.
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

QString CWorkbook::getRequieredServerSensorsString(bool flag) const
{
    return getRequieredSensorsString(flag);
}

void CWorkbook::convertSensorsToWorkbookMeasurements()
{
    m_measurements.clear();
    auto add = [this](const QList<WorkbookSensor> &sensors) {
        for (const WorkbookSensor &sensor : sensors) {
            const int kind
                = CSensorInfo::sensorToWorkbookMeasurement(sensor.m_sensorId, sensor.m_measurementId);
            // Zero means the sensor and measurement pair has no workbook kind.
            if (kind == 0)
                continue;
            const auto measurement = static_cast<WorkbookMeasurement>(kind);
            if (!m_measurements.contains(measurement))
                m_measurements.append(measurement);
        }
    };
    // Kinds keep the order of first appearance, the record's own sensors before the server's.
    add(m_sensors);
    add(m_serverSensors);
}

// Returns the number of sensors stored in the first matching entry, not its position; -1 tells no
// match from a stored 0.
int CWorkbook::findInSensors(int sensorId, int measurementId) const
{
    for (const WorkbookSensor &sensor : m_sensors) {
        if (sensor.m_sensorId == sensorId && sensor.m_measurementId == measurementId)
            return sensor.m_numSensors;
    }
    return -1;
}

// Copies field by field, as a QObject cannot be copied or assigned. The target keeps its own
// parent and pending download items.
void CWorkbook::copyWorkbook(CWorkbook *target) const
{
    if (!target || target == this)
        return;
    target->m_id = m_id;
    target->m_authorName = m_authorName;
    target->m_title = m_title;
    target->m_description = m_description;
    target->m_authorId = m_authorId;
    target->m_languageName = m_languageName;
    target->m_topicCode = m_topicCode;
    target->m_icon = m_icon;
    target->m_dataFile = m_dataFile;
    target->m_rateCode = m_rateCode;
    target->m_languageCode = m_languageCode;
    target->m_numSamples = m_numSamples;
    target->m_samplingType = m_samplingType;
    target->m_xAxisSensor = m_xAxisSensor;
    target->m_thumb1 = m_thumb1;
    target->m_thumb2 = m_thumb2;
    target->m_thumb3 = m_thumb3;
    target->m_sensors = m_sensors;
    target->m_videos = m_videos;
    target->m_viewTypes = m_viewTypes;
    target->m_forReview = m_forReview;
    target->m_workgroupId = m_workgroupId;
    target->m_sourceId = m_sourceId;
    target->m_serverSensors = m_serverSensors;
    // The derived kinds go along, so the target needs no conversion of its own.
    target->m_measurements = m_measurements;
}
