#pragma once
// The experiment mode dialog's rules without the dialog: the measurement and method lists with
// the method code of each row, the picture of each measurement and method, which length a
// choice asks for, and what Done stores.

#include <QList>
#include <QString>
#include <QStringList>

namespace experimentmode
{

enum Measurement { NoMeasurement = -1, Time = 0, Velocity = 1, Acceleration = 2 };
enum Method { NoMethod = -1, OneGate = 0, BetweenGates = 1, Pendulum = 2 };
constexpr int MethodRowCount = 4;
constexpr const char *DefaultPicture = ":/images/TimingWizard/timming-wizard2.png";

struct Lists {
    QStringList measurements; // translated, in the context "CExperimentModeDialog"
    bool measurementPlaceholder = false;
    QStringList methods;
    QList<int> methodMap; // the method code of each method row; -1 for the placeholder
    bool methodsEnabled = false;
    int measurementRow = -1; // the current rows; -1 selects none
    int methodRow = -1;
};

// The lists for the stored choices and the number of timing-capable sensors.
Lists lists(int measurement, int method, int timingSensorCount);

// The picture of a measurement and method as stored; empty for a pair without one.
QString picture(int measurement, int method);

// The measurement a row of the measurement list stands for.
int measurementOfRow(int row, bool placeholder);

// The length a choice asks for.
enum Parameter { NoParameter, Width, Distance, KeepParameter };
Parameter parameterOf(int measurement, int method);

// The method that Done stores. Between gates with a single timing sensor becomes the pendulum
// code for Time and Velocity, which have a timing code for it; Acceleration has none.
int methodOnDone(int measurement, int method, int timingSensorCount);

// Acceleration keeps no method that its list does not offer.
int methodOffered(int measurement, int method, int timingSensorCount);

} // namespace experimentmode
