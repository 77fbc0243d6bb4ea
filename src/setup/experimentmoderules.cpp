/*
 * Works out what an experiment mode choice offers and means, as plain functions that keep no
 * state. The codes -1, 0, 1 and 2 run through all of them: they choose the rows, index the picture
 * table and decide the length asked for. Since the method rows vary with the choice, a method row
 * must be turned into a code through methodMap.
 */
#include "setup/experimentmoderules.h"

#include <QCoreApplication>

namespace experimentmode
{

namespace
{

    // The fixed context makes these texts use the dialog's translations.
    QString tr(const char *text)
    {
        return QCoreApplication::translate("CExperimentModeDialog", text);
    }

} // namespace

Lists lists(int measurement, int method, int timingSensorCount)
{
    // Time, Pendulum and one sensor give the methods "At one gate" and "Pendulum (one gate)", a
    // methodMap of 0, 2 and methodRow 1.
    Lists out;
    out.measurementPlaceholder = measurement == NoMeasurement;
    if (out.measurementPlaceholder)
        out.measurements << tr("Measurement");
    out.measurements << tr("Time") << tr("Velocity") << tr("Acceleration");

    if (method == NoMethod) {
        out.methods << tr("Method");
        out.methodMap << NoMethod;
    }
    out.methodsEnabled = measurement != NoMeasurement;
    out.methods << tr("At one gate");
    out.methodMap << OneGate;
    if (timingSensorCount > 1) {
        out.methods << tr("Between gates");
        out.methodMap << BetweenGates;
    }
    if (measurement == Time) {
        out.methods << tr("Pendulum (one gate)");
        out.methodMap << Pendulum;
    }
    out.measurementRow = measurement >= 0 ? measurement : 0;
    // A stored method that is not offered, such as Between gates with one sensor, gives -1, so no
    // row is selected.
    if (method >= 0)
        out.methodRow = out.methodMap.indexOf(method);
    else
        out.methodRow = 0;
    return out;
}

QString picture(int measurement, int method)
{
    static const char *const table[3][3] = {
        { ":/images/TimingWizard/online/cart1.png", "://images/TimingWizard/online/cart2.png",
            ":/images/TimingWizard/online/pendulum.png" },
        { ":/images/TimingWizard/online/cart1.png", ":/images/TimingWizard/online/cart2.png",
            "://images/TimingWizard/online/2carts.png" },
        { ":/images/TimingWizard/online/cart1.png", "://images/TimingWizard/online/cart2.png", nullptr },
    };
    // The range checks must come before the table lookup; -1 is a normal code here.
    if (measurement < 0 || measurement > 2 || method < 0 || method > 2 || !table[measurement][method])
        return QString();
    return QString::fromLatin1(table[measurement][method]);
}

int measurementOfRow(int row, bool placeholder)
{
    // With the placeholder, row 0 gives -1 (NoMeasurement) and row 2 gives 1 (Velocity).
    return placeholder ? row - 1 : row;
}

Parameter parameterOf(int measurement, int method)
{
    if (measurement < 0 || method < 0 || measurement == Time)
        return NoParameter;
    if (measurement == Velocity) {
        if (method == OneGate)
            return Width;
        if (method == BetweenGates)
            return Distance;
        // Reached by Velocity with the pendulum code, which methodOnDone can produce.
        return KeepParameter;
    }
    return Width;
}

int methodOnDone(int measurement, int method, int timingSensorCount)
{
    // Only a count of exactly one converts; with zero sensors the method stays.
    if (timingSensorCount == 1 && method == BetweenGates && measurement != Acceleration)
        return Pendulum;
    return method;
}

int methodOffered(int measurement, int method, int timingSensorCount)
{
    if (measurement != Acceleration || method < 0)
        return method;
    // Asking lists() keeps one rule for what is offered: Pendulum always becomes NoMethod here,
    // Between gates only with fewer than two sensors.
    return lists(measurement, method, timingSensorCount).methodMap.contains(method) ? method : NoMethod;
}

} // namespace experimentmode
