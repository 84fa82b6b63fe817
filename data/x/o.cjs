/* Tollhaven skin: a Qt style sheet. Backgrounds of windows, frames and option
   buttons are left to the window's own colours. Every colour set here is a
   role of the desktop's palette, and the text on it takes the role's partner
   (button and button text, base and text, highlight and highlighted text),
   so that the controls follow a light or a dark desktop and their text stays
   readable on either. The progress bar draws its part done and its text
   itself. */

QPushButton {
    color: palette(button-text);
    background-color: palette(button);
    border: 1px solid palette(mid);
    border-radius: 4px;
    padding: 2px 8px;
}
QPushButton:hover {
    border-color: palette(highlight);
}
QPushButton:pressed {
    color: palette(highlighted-text);
    background-color: palette(highlight);
}
QPushButton:focus {
    border-color: palette(highlight);
}
QPushButton:disabled {
    color: palette(mid);
}

QProgressBar {
    background-color: palette(base);
    border: 1px solid palette(mid);
    border-radius: 4px;
}

QTreeView {
    color: palette(text);
    background-color: palette(base);
    alternate-background-color: palette(alternate-base);
    border: 1px solid palette(mid);
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
}
QHeaderView::section {
    color: palette(button-text);
    background-color: palette(button);
    border: none;
    border-right: 1px solid palette(mid);
    border-bottom: 1px solid palette(mid);
    padding: 2px 6px;
}

QLineEdit {
    color: palette(text);
    background-color: palette(base);
    selection-background-color: palette(highlight);
    selection-color: palette(highlighted-text);
    border: 1px solid palette(mid);
    border-radius: 3px;
    padding: 1px 4px;
}
