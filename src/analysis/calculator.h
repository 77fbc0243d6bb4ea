#pragma once
// Calculator work window. Placeholder: the analysis functions' work fills it.

#include "app/sorvantawindow.h"

class CCalculator : public CSorvantaWindow
{
    Q_OBJECT
public:
    explicit CCalculator(QWidget *parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
