#pragma once

#include <QTableView>

namespace lumo::client {

// A table view that draws its grid lines as filled one-pixel rectangles where QTableView puts
// them, pixel for pixel. QTableView strokes them with a pen, which the raster engine draws a pixel
// at a time: a fifth of a grid's repaint. The gap between cells stays (showGrid); the view's own
// pen is Qt::NoPen, so setting another grid style hands the lines back to QTableView. For grids
// without spanned cells, which the lines would cross.
class RuledGrid : public QTableView {
    Q_OBJECT
public:
    explicit RuledGrid(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void drawGridLines();
};

} // namespace lumo::client
