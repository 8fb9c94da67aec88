#include "shell/ProgramStyle.h"

#include <QApplication>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace kx {

namespace {

class ProgramStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (element != CE_PushButton || !button || !(button->features & QStyleOptionButton::DefaultButton))
            return;
        // Only a focus a key moved is marked, as the style marks the others.
        if (!(option->state & State_HasFocus) || !(option->state & State_KeyboardFocusChange))
            return;
        QStyleOptionFocusRect mark;
        mark.QStyleOption::operator=(*option);
        mark.rect = subElementRect(SE_PushButtonFocusRect, option, widget);
        drawPrimitive(PE_FrameFocusRect, &mark, painter, widget);
    }
};

}  // namespace

void useProgramStyle()
{
    // The application owns the style from here on.
    QApplication::setStyle(new ProgramStyle);
}

}  // namespace kx
