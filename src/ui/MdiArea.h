#pragma once
// The area of the child windows: tabbed, and while it is empty it says how to fill it.
#include <QMdiArea>

class TMdiArea : public QMdiArea {
    Q_OBJECT
public:
    explicit TMdiArea(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};
