#pragma once
// One workbook record: a store, workgroup, login, downloaded or user-made workbook.

#include "sensors/workbookmeasurement.h"

#include <QList>
#include <QObject>
#include <QPixmap>
#include <QRect>
#include <QString>

struct WorkbookSensor {
    QString m_displayName;
    // Catalogue sensor id and the measurement index within that sensor.
    int m_sensorId = 0;
    int m_measurementId = 0;
    // How many sensors of that kind the workbook uses.
    int m_numSensors = 0;

    bool operator==(const WorkbookSensor &other) const
    {
        return m_displayName == other.m_displayName && m_sensorId == other.m_sensorId
            && m_measurementId == other.m_measurementId && m_numSensors == other.m_numSensors;
    }
};

struct WorkbookVideo {
    // A name relative to the assets folder, or a full path.
    QString m_file;
    // Title of the video window.
    QString m_title;

    bool operator==(const WorkbookVideo &other) const
    {
        return m_file == other.m_file && m_title == other.m_title;
    }
};

// One row of the workbook language table.
struct WorkbookLangauge {
    QString m_name;
    QString m_code;
    QString m_nativeName;
    QString m_searchName;
    QString m_welcomePhrase;
    QString m_returnPhrase;
};

struct WorkbookGradeLevel {
    int m_code = 0;
    QString m_name;
};

class CWorkbook : public QObject
{
    Q_OBJECT
public:
    // Download item kinds: transfers still pending for a record.
    enum DownloadItem { IconItem = 0, DataFileItem = 1, ThumbsItem = 2 };

    explicit CWorkbook(QObject *parent = nullptr);

    // Indexed by the grade-level code 0-3.
    static const QList<WorkbookGradeLevel> gradeLevelesInfo;

    void addDownloadItem(int kind);
    void removeDownloadItem(int kind);

    QString getGradeLevelsString() const;
    // Display names of the required measurements, sorted by code unit; the flag has no effect.
    QString getRequieredSensorsString(bool) const;
    QString getRequieredServerSensorsString(bool) const;
    void convertSensorsToWorkbookMeasurements();
    // Number of sensors of the first matching setup sensor, -1 when none matches.
    int findInSensors(int sensorId, int measurementId) const;
    // Copies the content fields into the target; each list replaces the target's.
    void copyWorkbook(CWorkbook *target) const;

    QString m_id;
    QString m_title;
    QString m_description;
    QString m_authorName;
    // Equal to the logged-in user's id marks the user's own workbook.
    int m_authorId = 0;
    QString m_languageName;
    QString m_languageCode;
    // Topic code 1-7 of the manager's topic table.
    int m_topicCode = 0;
    // A download address for server items, a local file for created workbooks.
    QString m_icon;
    // Address of the zipped package; for created workbooks the PDF document.
    QString m_dataFile;
    QString m_thumb1;
    QString m_thumb2;
    QString m_thumb3;
    QList<WorkbookSensor> m_sensors;
    // Sensors a server item names (ids only).
    QList<WorkbookSensor> m_serverSensors;
    QList<WorkbookVideo> m_videos;
    QList<WorkbookMeasurement> m_measurements;
    QList<int> m_gradeLevels;
    // Bits: 1 graph, 2 table, 4 meters.
    int m_viewTypes = 0;
    int m_rateCode = 0;
    int m_numSamples = 0;
    // Experiment type; 1 = manual sampling.
    int m_samplingType = 0;
    // Negative keeps the current X axis.
    int m_xAxisSensor = -1;
    QString m_sourceId;
    bool m_forReview = false;
    // One of the user's own workbooks, kept in the saved folder.
    bool m_saved = false;
    QList<int> m_downloadItems;
    // Where a browser view last drew the tile.
    QRect m_tileRect;
    QPixmap m_iconImage;
    QString m_jsonFile;
    QString m_docFile;
    QString m_assetsFolder;
    QString m_workgroupId;
    QString m_localFolder;
};

class CWorlbook : public QObject
{
    Q_OBJECT
};
