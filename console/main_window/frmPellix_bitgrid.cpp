// The mouse over the card tabs (the blacklist page's card label).

#include "console/main_window/frmPellix.h"

#include <QEvent>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>

namespace {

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

void frmPellix::OnTab3MouseMove()
{
    m_w.labCardID->setText(QStringLiteral("卡号：请选择黑名单卡号。"));
}
