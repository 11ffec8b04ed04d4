// The 8x8 bit grid of the blacklist tab and the relay-test timer.

#include "console/main_window/frmPellix.h"

#include <QEvent>
#include <QTabBar>
#include <QTabWidget>

#include "console/main_window/EventHelpers.h"

namespace {

const QString kBitGrid = QStringLiteral("VSFlexGrid1");
const QString kCardLabel = QStringLiteral("labCardID");

// Mouse moves over Tab3's own surface (its tab bar and the bare page backgrounds), not over
// the controls placed on it.
class Tab3MouseFilter : public QObject
{
public:
    Tab3MouseFilter(frmPellix *host, QObject *parent) : QObject(parent), m_host(host) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseMove)
            m_host->guard([this] { m_host->OnTab3MouseMove(); });
        return QObject::eventFilter(watched, event);
    }

private:
    frmPellix *m_host;
};

} // namespace

void frmPellix::wireWindowEventsBitgrid()
{
    wireTestOptions();
    if (auto *g = findChild<FlexGrid *>(kBitGrid)) {
        connect(g, &FlexGrid::gridClick, this, [this] { guard([this] { OnVSFlexGrid1Click(); }); });
        connect(g, &FlexGrid::gridMouseMove, this,
                [this] { guard([this] { OnVSFlexGrid1MouseMove(); }); });
    }
    if (Tab3) {
        auto *filter = new Tab3MouseFilter(this, Tab3);
        QList<QWidget *> surfaces{Tab3, Tab3->tabBar()};
        for (int i = 0; i < Tab3->count(); ++i)
            surfaces.append(Tab3->widget(i));
        for (QWidget *w : surfaces) {
            if (!w)
                continue;
            w->setMouseTracking(true);
            w->installEventFilter(filter);
        }
    }
}

void frmPellix::OnTmTestJDTimer()
{
    OnCmdSetRelayClick();
}

QString frmPellix::bitGridBlockText() const
{
    auto *g = findChild<FlexGrid *>(kBitGrid);
    QStringList cells;
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            cells.append(g ? g->textMatrix(r, c) : QString());
    return evh::BlockTextFromCells(cells);
}

void frmPellix::fillBitGrid(const QString &blockText)
{
    auto *g = findChild<FlexGrid *>(kBitGrid);
    if (!g)
        return;
    const QStringList cells = evh::CellsFromBlockText(blockText);
    for (int r = 1; r <= 8; ++r)
        for (int c = 1; c <= 8; ++c)
            g->setTextMatrix(r, c, cells.at((r - 1) * 8 + (c - 1)));
}

void frmPellix::OnVSFlexGrid1Click()
{
    auto *g = findChild<FlexGrid *>(kBitGrid);
    if (!g)
        return;
    const int r = g->row(), c = g->col();
    if (r < 1 || c < 1)
        return;
    // An empty cell (after a block read) counts as clear.
    const bool set = g->textMatrix(r, c) == QLatin1String("False");
    g->setTextMatrix(r, c, set ? QStringLiteral("True") : QStringLiteral("False"));
}

void frmPellix::OnVSFlexGrid1MouseMove()
{
    auto *g = findChild<FlexGrid *>(kBitGrid);
    if (!g)
        return;
    const auto label = evh::CardUnderPointerText(eventText(QStringLiteral("txtBlocks")),
                                                 g->mouseRow(), g->mouseCol());
    if (label)
        setEventText(kCardLabel, *label);
}

void frmPellix::OnTab3MouseMove()
{
    setEventText(kCardLabel, QStringLiteral("卡号：请选择黑名单卡号。"));
}
