#include "analysis/calculateonlinefunctions.h"

CCalculateOnLineFunctions::CCalculateOnLineFunctions(QObject *parent)
    : QObject(parent)
{
}

void CCalculateOnLineFunctions::CalculateOnLineFunctions() { }
