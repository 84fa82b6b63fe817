// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WindowParts.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace {

// What the sign buttons of the two windows do, in words.
QString spokenName(const QString& caption)
{
    if (caption == QLatin1String("?"))
        return QCoreApplication::translate("WindowParts", "Compression method help");
    if (caption == QLatin1String("..."))
        return QCoreApplication::translate("WindowParts", "Choose output folder");
    return QString();
}

} // namespace

Qt::WindowFlags ResizableWindowFlags()
{
    return Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
           | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint
           | Qt::WindowCloseButtonHint;
}

namespace {

const char* const kNamedWindow = "tollhavenNamedWindow";

QAccessibleInterface* namedWindowInterface(const QString&, QObject* object)
{
    if (!object || !object->isWidgetType() || !object->property(kNamedWindow).toBool())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
}

} // namespace

void NameWindow(QWidget* window, const QString& accessibleName)
{
    QAccessible::installFactory(namedWindowInterface);
    window->setProperty(kNamedWindow, true);
    window->setAccessibleName(accessibleName);
}

void GrowingLayout::add(QWidget* control, Qt::Edges following)
{
    const auto part = [following](Qt::Edge edge) { return following & edge ? 1.0 : 0.0; };
    add(control, {part(Qt::LeftEdge), part(Qt::TopEdge), part(Qt::RightEdge),
                  part(Qt::BottomEdge)});
}

void GrowingLayout::add(QWidget* control, Follow follow)
{
    m_placed.append({control, follow, control->geometry()});
}

void GrowingLayout::apply(QSize growth) const
{
    const int dx = std::max(0, growth.width());
    const int dy = std::max(0, growth.height());
    const auto moved = [](int at, double part, int by) { return at + int(std::lround(part * by)); };
    for (const Placed& placed : m_placed) {
        const QRect& base = placed.base;
        const Follow& f = placed.follow;
        placed.control->setGeometry(QRect(QPoint(moved(base.left(), f.left, dx),
                                                 moved(base.top(), f.top, dy)),
                                          QPoint(moved(base.right(), f.right, dx),
                                                 moved(base.bottom(), f.bottom, dy))));
    }
}

QFont WindowFont()
{
    return QFont(QStringLiteral("Arial"), 9, QFont::Bold);
}

double DesktopFontScale()
{
    // A font given in pixels says nothing about the desktop's setting.
    const double points = QApplication::font().pointSizeF();
    return points > 0 ? std::max(1.0, points / 10.0) : 1.0;
}

namespace {

// Scales the edges, so that controls that met still meet.
QRect scaled(const QRect& rect, double scale)
{
    const auto at = [scale](int value) { return int(std::lround(value * scale)); };
    return QRect(QPoint(at(rect.left()), at(rect.top())),
                 QPoint(at(rect.left() + rect.width()) - 1, at(rect.top() + rect.height()) - 1));
}

void scaleFont(QWidget* widget, double scale)
{
    QFont font = widget->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    widget->setFont(font);
}

// The controls placed on a window or in one of its frames; the parts that
// make up a list or a combo box are placed by their control.
void scaleControls(QWidget* parent, double scale)
{
    const auto children = parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isWindow())
            continue;
        child->setGeometry(scaled(child->geometry(), scale));
        // While the window's font is as drawn, so that a control whose size
        // comes from it grows once.
        if (child->testAttribute(Qt::WA_SetFont))
            scaleFont(child, scale);
        if (qobject_cast<QGroupBox*>(child))
            scaleControls(child, scale);
    }
}

} // namespace

void ScaleWindow(QWidget* window, double scale)
{
    if (scale == 1.0)
        return;
    scaleControls(window, scale);
    scaleFont(window, scale);
    const QSize smallest = scaled(QRect(QPoint(0, 0), window->minimumSize()), scale).size();
    window->setMinimumSize(smallest);
    window->resize(smallest);
}

QPushButton* MakeCommandButton(QWidget* parent, const char* name, const QString& text,
                               QRect geometry)
{
    auto* button = MakeControl<QPushButton>(parent, name, geometry);
    button->setText(text);
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(11.25);
    font.setBold(true);
    button->setFont(font);
    // Outside a dialog a push button takes Enter only when it is an
    // auto-default button.
    button->setAutoDefault(true);
    button->setAccessibleName(spokenName(text));
    return button;
}

void CentreOnScreen(QWidget* window)
{
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->availableGeometry().center() - window->rect().center());
}
