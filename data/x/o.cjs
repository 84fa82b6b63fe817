/* Tollhaven skin: a Qt style sheet. Backgrounds of windows, frames and option
   buttons are left to the window's own colours. Every background set here
   comes with its text colour, so that a dark desktop palette never puts light
   text on these light faces. */

QPushButton {
    color: #1f2a37;
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #fdfdfd, stop:1 #e6e9ee);
    border: 1px solid #9aa5b4;
    border-radius: 4px;
    padding: 2px 8px;
}
QPushButton:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #dbe7f5);
    border-color: #3d7cc9;
}
QPushButton:pressed {
    background-color: #cddff3;
}
QPushButton:focus {
    border-color: #3d7cc9;
}
QPushButton:disabled {
    color: #9aa5b4;
}

QProgressBar {
    color: #1f2a37;
    background-color: #f4f6f9;
    border: 1px solid #9aa5b4;
    border-radius: 4px;
    text-align: center;
}
QProgressBar::chunk {
    background-color: #7fb2e5;
    border-radius: 3px;
}

QTreeView {
    color: #1f2a37;
    background-color: #ffffff;
    alternate-background-color: #f6f8fb;
    border: 1px solid #9aa5b4;
    selection-background-color: #3d7cc9;
    selection-color: #ffffff;
}
QHeaderView::section {
    color: #1f2a37;
    background-color: #eef1f5;
    border: none;
    border-right: 1px solid #c9d0da;
    border-bottom: 1px solid #c9d0da;
    padding: 2px 6px;
}

QLineEdit {
    color: #1f2a37;
    background-color: #ffffff;
    selection-background-color: #3d7cc9;
    selection-color: #ffffff;
    border: 1px solid #9aa5b4;
    border-radius: 3px;
    padding: 1px 4px;
}
