<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="pl_PL" sourcelanguage="en">
<context>
    <name>App::HotkeysBinding</name>
    <message>
        <source>Show History</source>
        <translation>Pokaż historię</translation>
    </message>
    <message>
        <source>Paste Last Item as Plain Text</source>
        <translation>Wklej ostatni element jako zwykły tekst</translation>
    </message>
    <message>
        <source>Quillstack: Show History</source>
        <translation>Quillstack: Pokaż historię</translation>
    </message>
    <message>
        <source>Quillstack: Paste Last Item as Plain Text</source>
        <translation>Quillstack: Wklej ostatni element jako zwykły tekst</translation>
    </message>
</context>
<context>
    <name>App::AppDelegate</name>
    <message>
        <source>Show History</source>
        <translation>Pokaż historię</translation>
    </message>
    <message>
        <source>Pause Monitoring</source>
        <translation>Wstrzymaj monitorowanie</translation>
    </message>
    <message>
        <source>Resume Monitoring</source>
        <translation>Wznów monitorowanie</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Wyczyść historię</translation>
    </message>
    <message>
        <source>Clear entire history?</source>
        <translation>Wyczyścić całą historię?</translation>
    </message>
    <message>
        <source>Pinned items will be kept. This cannot be undone.</source>
        <translation>Przypięte elementy zostaną zachowane. Tej operacji nie można cofnąć.</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Ustawienia…</translation>
    </message>
    <message>
        <source>Quit Quillstack</source>
        <translation>Zakończ Quillstack</translation>
    </message>
</context>
<context>
    <name>App::FieldPastes</name>
    <message>
        <source>Nothing was pasted: the program holding the clipboard did not answer.</source>
        <translation>Nic nie wklejono: program trzymający schowek nie odpowiedział.</translation>
    </message>
    <message>
        <source>Nothing was pasted: the text is too large to paste.</source>
        <translation>Nic nie wklejono: tekst jest zbyt duży, by go wkleić.</translation>
    </message>
</context>
<context>
    <name>OnboardingView</name>
    <message>
        <source>Welcome to Quillstack</source>
        <translation>Witaj w Quillstack</translation>
    </message>
    <message>
        <source>Everything you copy, always at hand.</source>
        <translation>Wszystko, co kopiujesz, zawsze pod ręką.</translation>
    </message>
    <message>
        <source>Instant history with a keyboard shortcut</source>
        <translation>Błyskawiczna historia pod skrótem klawiszowym</translation>
    </message>
    <message>
        <source>Instant history with %1</source>
        <translation>Błyskawiczna historia pod skrótem %1</translation>
    </message>
    <message>
        <source>Images and screenshots</source>
        <translation>Obrazy i zrzuty ekranu</translation>
    </message>
    <message>
        <source>Code with syntax highlighting</source>
        <translation>Kod z podświetlaniem składni</translation>
    </message>
    <message>
        <source>Automatic pasting</source>
        <translation>Automatyczne wklejanie</translation>
    </message>
    <message>
        <source>Quillstack pastes items directly into other apps by pressing the paste keys for you. This works in an X11 session with the XTest extension. Without it, items are only copied to the clipboard.</source>
        <translation>Quillstack wkleja elementy prosto do innych aplikacji, naciskając za ciebie klawisze wklejania. Działa to w sesji X11 z rozszerzeniem XTest. Bez niego elementy są tylko kopiowane do schowka.</translation>
    </message>
    <message>
        <source>Quillstack pastes items directly into other apps by pressing the paste keys for you. Where it cannot, items are only copied to the clipboard.</source>
        <translation>Quillstack wkleja elementy prosto do innych aplikacji, naciskając za ciebie klawisze wklejania. Tam, gdzie nie może, elementy są tylko kopiowane do schowka.</translation>
    </message>
    <message>
        <source>Automatic pasting is available</source>
        <translation>Automatyczne wklejanie jest dostępne</translation>
    </message>
    <message>
        <source>Automatic pasting is not available in this session.</source>
        <translation>Automatyczne wklejanie nie jest dostępne w tej sesji.</translation>
    </message>
    <message>
        <source>Restart Quillstack to check again</source>
        <translation>Uruchom Quillstack ponownie, by sprawdzić jeszcze raz</translation>
    </message>
    <message>
        <source>Quillstack could not be restarted.</source>
        <translation>Nie udało się ponownie uruchomić Quillstack.</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack keeps every app&apos;s copies but pastes automatically only into X11 apps (XWayland); elsewhere, you paste.</source>
        <translation>W tej sesji Wayland Quillstack zapisuje kopie ze wszystkich aplikacji, ale wkleja sam tylko w aplikacjach X11 (XWayland); w innych wklejasz ty.</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack sees copies only via XWayland&apos;s clipboard and pastes automatically only into X11 apps; elsewhere, you paste.</source>
        <translation>W tej sesji Wayland Quillstack widzi kopie tylko przez schowek XWayland i wkleja sam tylko w aplikacjach X11; w innych wklejasz ty.</translation>
    </message>
    <message>
        <source>In this Wayland session, Quillstack&apos;s shortcuts work only while a window of an X11 app has the focus. To open your history from anywhere, add a line such as this one to ~/.config/sway/config, then reload sway:
%1</source>
        <translation>W tej sesji Wayland skróty Quillstack działają tylko wtedy, gdy aktywne jest okno aplikacji X11. Aby otwierać historię z dowolnego miejsca, dodaj do ~/.config/sway/config wiersz taki jak ten, a potem przeładuj konfigurację sway:
%1</translation>
    </message>
    <message>
        <source>In this Wayland session, %1 works only while a window of an X11 app has the focus. To open your history from anywhere, add a line such as this one to ~/.config/sway/config, then reload sway:
%2</source>
        <translation>W tej sesji Wayland skrót %1 działa tylko wtedy, gdy aktywne jest okno aplikacji X11. Aby otwierać historię z dowolnego miejsca, dodaj do ~/.config/sway/config wiersz taki jak ten, a potem przeładuj konfigurację sway:
%2</translation>
    </message>
    <message>
        <source>In this Wayland session, Quillstack&apos;s shortcuts work only while a window of an X11 app has the focus. To open your history from anywhere, bind the command quillstack --show-history to a shortcut in your desktop&apos;s keyboard settings.</source>
        <translation>W tej sesji Wayland skróty Quillstack działają tylko wtedy, gdy aktywne jest okno aplikacji X11. Aby otwierać historię z dowolnego miejsca, przypisz polecenie quillstack --show-history do skrótu w ustawieniach klawiatury swojego pulpitu.</translation>
    </message>
    <message>
        <source>In this Wayland session, %1 works only while a window of an X11 app has the focus. To open your history from anywhere, bind the command quillstack --show-history to a shortcut in your desktop&apos;s keyboard settings.</source>
        <translation>W tej sesji Wayland skrót %1 działa tylko wtedy, gdy aktywne jest okno aplikacji X11. Aby otwierać historię z dowolnego miejsca, przypisz polecenie quillstack --show-history do skrótu w ustawieniach klawiatury swojego pulpitu.</translation>
    </message>
    <message>
        <source>You&apos;re all set!</source>
        <translation>Wszystko gotowe!</translation>
    </message>
    <message>
        <source>Open your clipboard history anytime from the clipboard icon in the system tray.</source>
        <translation>Historię schowka otworzysz w każdej chwili ikoną schowka w zasobniku systemowym.</translation>
    </message>
    <message>
        <source>Press %1 anytime to open your clipboard history. Quillstack lives in the system tray — look for the clipboard icon.</source>
        <translation>Naciśnij %1 w każdej chwili, aby otworzyć historię schowka. Quillstack mieszka w zasobniku systemowym — szukaj ikony schowka.</translation>
    </message>
    <message>
        <source>Look for the clipboard icon in the system tray</source>
        <translation>Szukaj ikony schowka w zasobniku systemowym</translation>
    </message>
    <message>
        <source>Right-click Quillstack in your application launcher to open your clipboard history. Settings, Pause Monitoring, Clear History and Quit are there too, as this desktop shows no system tray.</source>
        <translation>Kliknij prawym przyciskiem Quillstack w menu aplikacji, aby otworzyć historię schowka. Znajdziesz tam też ustawienia, wstrzymanie monitorowania, czyszczenie historii i zamykanie, bo ten pulpit nie pokazuje zasobnika systemowego.</translation>
    </message>
    <message>
        <source>Press %1 anytime to open your clipboard history. This desktop shows no system tray: right-click Quillstack in your application launcher for Settings, Pause Monitoring, Clear History and Quit.</source>
        <translation>Naciśnij %1 w każdej chwili, aby otworzyć historię schowka. Ten pulpit nie pokazuje zasobnika systemowego: ustawienia, wstrzymanie monitorowania, czyszczenie historii i zamykanie znajdziesz, klikając prawym przyciskiem Quillstack w menu aplikacji.</translation>
    </message>
    <message>
        <source>In a terminal: quillstack --settings, --quit, --help</source>
        <translation>W terminalu: quillstack --settings, --quit, --help</translation>
    </message>
    <message>
        <source>Back</source>
        <translation>Wstecz</translation>
    </message>
    <message>
        <source>Skip</source>
        <translation>Pomiń</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Get Started</source>
        <translation>Zaczynamy</translation>
    </message>
    <message>
        <source>Continue</source>
        <translation>Dalej</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack keeps every app&apos;s copies and pastes automatically into Wayland and X11 apps alike.</source>
        <translation>W tej sesji Wayland Quillstack zapisuje kopie ze wszystkich aplikacji i sam wkleja zarówno w aplikacjach Wayland, jak i X11.</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack sees copies only via XWayland&apos;s clipboard; it pastes automatically into Wayland and X11 apps alike.</source>
        <translation>W tej sesji Wayland Quillstack widzi kopie tylko przez schowek XWayland; sam wkleja zarówno w aplikacjach Wayland, jak i X11.</translation>
    </message>
    <message>
        <source>Enable GNOME Shell Extension</source>
        <translation>Włącz rozszerzenie GNOME Shell</translation>
    </message>
    <message>
        <source>The extension could not be enabled.</source>
        <translation>Nie udało się włączyć rozszerzenia.</translation>
    </message>
    <message>
        <source>In this GNOME session Quillstack keeps every app&apos;s copies with the app they come from, and its GNOME Shell extension pastes automatically into Wayland and X11 apps alike.</source>
        <translation>W tej sesji GNOME Quillstack zapisuje kopie ze wszystkich aplikacji razem z aplikacją, z której pochodzą, a jego rozszerzenie GNOME Shell samo wkleja zarówno w aplikacjach Wayland, jak i X11.</translation>
    </message>
    <message>
        <source>Quillstack&apos;s GNOME Shell extension is enabled and starts at your next login. Until then Quillstack pastes automatically only into X11 apps (XWayland), and copies made in Wayland apps show no app they come from.</source>
        <translation>Rozszerzenie GNOME Shell dla Quillstack jest włączone i zacznie działać po następnym zalogowaniu. Do tego czasu Quillstack wkleja sam tylko w aplikacjach X11 (XWayland), a przy kopiach z aplikacji Wayland nie widać, z której aplikacji pochodzą.</translation>
    </message>
    <message>
        <source>In GNOME only the Shell may paste into Wayland apps and name the app in front. Quillstack&apos;s small Shell extension does both from your next login; without it, pasting reaches X11 apps only.</source>
        <translation>W GNOME tylko powłoka może wklejać w aplikacjach Wayland i wskazać aplikację na wierzchu. Małe rozszerzenie Quillstack robi jedno i drugie od następnego zalogowania; bez niego wklejanie działa tylko w aplikacjach X11.</translation>
    </message>
    <message>
        <source>This GNOME cannot run Quillstack&apos;s Shell extension (it needs GNOME 43 or later): Quillstack pastes automatically only into X11 apps (XWayland), and copies made in Wayland apps show no app they come from.</source>
        <translation>Ta wersja GNOME nie uruchomi rozszerzenia powłoki dla Quillstack (wymaga GNOME 43 lub nowszego): Quillstack wkleja sam tylko w aplikacjach X11 (XWayland), a przy kopiach z aplikacji Wayland nie widać, z której aplikacji pochodzą.</translation>
    </message>
    <message>
        <source>Quillstack pastes items directly into other apps by pressing the paste keys for you.</source>
        <translation>Quillstack wkleja elementy prosto do innych aplikacji, naciskając za ciebie klawisze wklejania.</translation>
    </message>
    <message>
        <source>In this GNOME session, Quillstack&apos;s shortcuts are GNOME custom shortcuts: they work whichever app is in front, and GNOME Settings, Keyboard shows them too.</source>
        <translation>W tej sesji GNOME skróty Quillstack są niestandardowymi skrótami GNOME: działają bez względu na to, która aplikacja jest na wierzchu, a pokazują je też Ustawienia GNOME, Klawiatura.</translation>
    </message>
    <message>
        <source>In this Wayland session, Quillstack&apos;s shortcuts work only while a window of an X11 app has the focus.</source>
        <translation>W tej sesji Wayland skróty Quillstack działają tylko wtedy, gdy aktywne jest okno aplikacji X11.</translation>
    </message>
    <message>
        <source>In this Wayland session, %1 works only while a window of an X11 app has the focus.</source>
        <translation>W tej sesji Wayland skrót %1 działa tylko wtedy, gdy aktywne jest okno aplikacji X11.</translation>
    </message>
    <message>
        <source>This GNOME has no custom shortcuts, which would make them work in every app.</source>
        <translation>To środowisko GNOME nie ma niestandardowych skrótów, dzięki którym działałyby w każdej aplikacji.</translation>
    </message>
    <message>
        <source>GNOME&apos;s settings daemon does not carry out custom shortcuts here (gsd-media-keys is not running), which would make them work in every app.</source>
        <translation>Demon ustawień GNOME nie obsługuje tu niestandardowych skrótów (gsd-media-keys nie działa), dzięki którym działałyby w każdej aplikacji.</translation>
    </message>
</context>
<context>
    <name>SettingsWindowController</name>
    <message>
        <source>Quillstack Settings</source>
        <translation>Ustawienia Quillstack</translation>
    </message>
</context>
<context>
    <name>ContentClassifier</name>
    <message>
        <source>Send Email</source>
        <translation>Wyślij e-mail</translation>
    </message>
    <message>
        <source>Call</source>
        <translation>Zadzwoń</translation>
    </message>
    <message>
        <source>Open in Maps</source>
        <translation>Otwórz w Mapach</translation>
    </message>
    <message>
        <source>Nothing was pasted: the text is not valid JSON (line %1, column %2).</source>
        <translation>Nic nie wklejono: tekst nie jest poprawnym JSON-em (wiersz %1, kolumna %2).</translation>
    </message>
    <message>
        <source>Nothing was pasted: the JSON is nested more than %1 levels deep (line %2, column %3).</source>
        <translation>Nic nie wklejono: JSON ma więcej niż %1 poziomów zagnieżdżenia (wiersz %2, kolumna %3).</translation>
    </message>
    <message>
        <source>Nothing was pasted: the formatted JSON would be too large.</source>
        <translation>Nic nie wklejono: sformatowany JSON byłby zbyt duży.</translation>
    </message>
    <message>
        <source>Copy HEX</source>
        <translation>Kopiuj HEX</translation>
    </message>
    <message>
        <source>Paste Formatted JSON</source>
        <translation>Wklej sformatowany JSON</translation>
    </message>
</context>
<context>
    <name>TextTransform</name>
    <message>
        <source>UPPERCASE</source>
        <translation>WIELKIE LITERY</translation>
    </message>
    <message>
        <source>lowercase</source>
        <translation>małe litery</translation>
    </message>
    <message>
        <source>Trim whitespace</source>
        <translation>Usuń białe znaki z brzegów</translation>
    </message>
    <message>
        <source>Remove empty lines</source>
        <translation>Usuń puste wiersze</translation>
    </message>
    <message>
        <source>camelCase → snake_case</source>
        <translation>camelCase → snake_case</translation>
    </message>
    <message>
        <source>snake_case → camelCase</source>
        <translation>snake_case → camelCase</translation>
    </message>
    <message>
        <source>Escape as JSON string</source>
        <translation>Zakoduj jako tekst JSON</translation>
    </message>
</context>
<context>
    <name>VeskIntegration</name>
    <message>
        <source>vesk is not installed</source>
        <translation>vesk nie jest zainstalowany</translation>
    </message>
    <message>
        <source>Nothing to open in vesk</source>
        <translation>Nic do otwarcia w vesk</translation>
    </message>
    <message>
        <source>Could not create a temporary Markdown file</source>
        <translation>Nie można utworzyć tymczasowego pliku Markdown</translation>
    </message>
    <message>
        <source>vesk could not be started</source>
        <translation>Nie można uruchomić vesk</translation>
    </message>
</context>
<context>
    <name>KeyNotation</name>
    <message>
        <source>Return</source>
        <translation>Return</translation>
    </message>
    <message>
        <source>Tab</source>
        <translation>Tab</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Spacja</translation>
    </message>
    <message>
        <source>Backspace</source>
        <translation>Backspace</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Ins</source>
        <translation>Ins</translation>
    </message>
    <message>
        <source>Esc</source>
        <translation>Esc</translation>
    </message>
    <message>
        <source>Home</source>
        <translation>Home</translation>
    </message>
    <message>
        <source>End</source>
        <translation>End</translation>
    </message>
    <message>
        <source>PgUp</source>
        <translation>PgUp</translation>
    </message>
    <message>
        <source>PgDown</source>
        <translation>PgDown</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>Góra</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>Dół</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>Lewo</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>Prawo</translation>
    </message>
    <message>
        <source>Ctrl</source>
        <translation>Ctrl</translation>
    </message>
    <message>
        <source>Alt</source>
        <translation>Alt</translation>
    </message>
    <message>
        <source>Shift</source>
        <translation>Shift</translation>
    </message>
    <message>
        <source>Super</source>
        <translation>Super</translation>
    </message>
    <message>
        <source>CapsLock</source>
        <translation>CapsLock</translation>
    </message>
    <message>
        <source>Fn</source>
        <translation>Fn</translation>
    </message>
    <message>
        <source>NumLock</source>
        <translation>NumLock</translation>
    </message>
    <message>
        <source>Volume Mute</source>
        <translation>Wycisz</translation>
    </message>
    <message>
        <source>Volume Up</source>
        <translation>Zwiększ głośność</translation>
    </message>
    <message>
        <source>Volume Down</source>
        <translation>Zmniejsz głośność</translation>
    </message>
    <message>
        <source>Enter</source>
        <translation>Enter</translation>
    </message>
    <message>
        <source>Num</source>
        <translation>Num</translation>
    </message>
    <message>
        <source>click</source>
        <translation>kliknięcie</translation>
    </message>
</context>
<context>
    <name>HistoryView</name>
    <message>
        <source>All</source>
        <translation>Wszystko</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Tekst</translation>
    </message>
    <message>
        <source>Images</source>
        <translation>Obrazy</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Kod</translation>
    </message>
    <message>
        <source>Links</source>
        <translation>Linki</translation>
    </message>
    <message>
        <source>Snippets</source>
        <translation>Fragmenty</translation>
    </message>
    <message>
        <source>Paste</source>
        <translation>Wklej</translation>
    </message>
    <message>
        <source>Paste as Plain Text</source>
        <translation>Wklej jako zwykły tekst</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopiuj</translation>
    </message>
    <message>
        <source>Remove from Queue</source>
        <translation>Usuń z kolejki</translation>
    </message>
    <message>
        <source>Add to Paste Queue</source>
        <translation>Dodaj do kolejki wklejania</translation>
    </message>
    <message>
        <source>Paste OCR Text</source>
        <translation>Wklej rozpoznany tekst</translation>
    </message>
    <message>
        <source>Transform &amp; Paste</source>
        <translation>Przekształć i wklej</translation>
    </message>
    <message>
        <source>Smart Actions</source>
        <translation>Inteligentne akcje</translation>
    </message>
    <message>
        <source>Save as Snippet</source>
        <translation>Zapisz jako fragment</translation>
    </message>
    <message>
        <source>Unpin</source>
        <translation>Odepnij</translation>
    </message>
    <message>
        <source>Pin</source>
        <translation>Przypnij</translation>
    </message>
    <message>
        <source>Quick Look</source>
        <translation>Szybki podgląd</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Drag to move window</source>
        <translation>Przeciągnij, aby przesunąć okno</translation>
    </message>
    <message>
        <source>Search history…</source>
        <translation>Szukaj w historii…</translation>
    </message>
    <message>
        <source>Filter by source app</source>
        <translation>Filtruj według aplikacji źródłowej</translation>
    </message>
    <message>
        <source>All Apps</source>
        <translation>Wszystkie aplikacje</translation>
    </message>
    <message>
        <source>Open anytime with</source>
        <translation>Otwórz w każdej chwili skrótem</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>Wyczyść</translation>
    </message>
    <message>
        <source>Paste Queue</source>
        <translation>Kolejka wklejania</translation>
    </message>
    <message>
        <source>Paste first item, then press %1 repeatedly for the rest</source>
        <translation>Wkleja pierwszy element; kolejne wklejasz, naciskając %1</translation>
    </message>
    <message>
        <source>Paste All</source>
        <translation>Wklej wszystko</translation>
    </message>
    <message>
        <source>Plain text</source>
        <translation>Zwykły tekst</translation>
    </message>
    <message>
        <source>Multi</source>
        <translation>Wiele</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>Monitoring paused</source>
        <translation>Monitorowanie wstrzymane</translation>
    </message>
    <message>
        <source>New copies are not added to the history until monitoring is resumed.</source>
        <translation>Nowe kopie nie trafiają do historii, dopóki monitorowanie nie zostanie wznowione.</translation>
    </message>
    <message>
        <source>No automatic pasting</source>
        <translation>Bez autowklejania</translation>
    </message>
    <message>
        <source>Picked items are only copied to the clipboard: automatic pasting needs an X11 session with the XTest extension. Click to open the General settings.</source>
        <translation>Wybrane elementy są tylko kopiowane do schowka: automatyczne wklejanie wymaga sesji X11 z rozszerzeniem XTest. Kliknij, aby otworzyć ustawienia na karcie Ogólne.</translation>
    </message>
    <message>
        <source>Picked items are only copied to the clipboard: automatic pasting needs the XTest extension of the X server, which XWayland does not offer here. Click to open the General settings.</source>
        <translation>Wybrane elementy są tylko kopiowane do schowka: automatyczne wklejanie wymaga rozszerzenia XTest serwera X, którego XWayland tutaj nie oferuje. Kliknij, aby otworzyć ustawienia na karcie Ogólne.</translation>
    </message>
    <message>
        <source>No results for “%1”</source>
        <translation>Brak wyników dla „%1”</translation>
    </message>
    <message>
        <source>No items yet</source>
        <translation>Nie ma jeszcze elementów</translation>
    </message>
    <message>
        <source>Copy something and it will appear here</source>
        <translation>Skopiuj coś, a pojawi się tutaj</translation>
    </message>
    <message numerus="yes">
        <source>%n selected</source>
        <translation>
            <numerusform>%n zaznaczony</numerusform>
            <numerusform>%n zaznaczone</numerusform>
            <numerusform>%n zaznaczonych</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PreviewPane</name>
    <message>
        <source>Text</source>
        <translation>Tekst</translation>
    </message>
    <message>
        <source>Code</source>
        <translation>Kod</translation>
    </message>
    <message>
        <source>Image</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>File</source>
        <translation>Plik</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Kolor</translation>
    </message>
    <message>
        <source>Snippet</source>
        <translation>Fragment</translation>
    </message>
    <message>
        <source>No selection</source>
        <translation>Nic nie wybrano</translation>
    </message>
    <message>
        <source>Select an item to preview it</source>
        <translation>Wybierz element, aby zobaczyć jego podgląd</translation>
    </message>
    <message>
        <source>Source</source>
        <translation>Źródło</translation>
    </message>
    <message>
        <source>MD Preview</source>
        <translation>Podgląd MD</translation>
    </message>
    <message>
        <source>Show formatted Markdown</source>
        <translation>Pokaż sformatowany Markdown</translation>
    </message>
    <message>
        <source>Edit</source>
        <translation>Edytuj</translation>
    </message>
    <message>
        <source>Open Link</source>
        <translation>Otwórz link</translation>
    </message>
    <message>
        <source>Only web and e-mail links can be opened</source>
        <translation>Otworzyć można tylko linki do stron i adresy e-mail</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Paste Edited</source>
        <translation>Wklej zmieniony</translation>
    </message>
    <message>
        <source>Paste OCR Text</source>
        <translation>Wklej tekst OCR</translation>
    </message>
    <message>
        <source>Characters: %1</source>
        <translation>Znaki: %1</translation>
    </message>
    <message>
        <source>Open in vesk</source>
        <translation>Otwórz w vesk</translation>
    </message>
    <message>
        <source>Get vesk</source>
        <translation>Pobierz vesk</translation>
    </message>
    <message>
        <source>Open this Markdown in vesk</source>
        <translation>Otwórz ten Markdown w vesk</translation>
    </message>
    <message>
        <source>vesk is not installed — open download page</source>
        <translation>vesk nie jest zainstalowany — otwórz stronę pobierania</translation>
    </message>
    <message>
        <source>Could not open in vesk</source>
        <translation>Nie można otworzyć w vesk</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>AsyncImagePreview</name>
    <message>
        <source>Recognized text</source>
        <translation>Rozpoznany tekst</translation>
    </message>
    <message>
        <source>%1 × %2 px</source>
        <translation>%1 × %2 px</translation>
    </message>
    <message>
        <source>This picture&apos;s file is missing or damaged: %1</source>
        <translation>Plik tego obrazu zaginął lub jest uszkodzony: %1</translation>
    </message>
</context>
<context>
    <name>QuickLookView</name>
    <message>
        <source>Image</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>Link</source>
        <translation>Link</translation>
    </message>
    <message>
        <source>Snippet</source>
        <translation>Fragment</translation>
    </message>
    <message>
        <source>Preview</source>
        <translation>Podgląd</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
    <message>
        <source>OCR Text</source>
        <translation>Tekst OCR</translation>
    </message>
    <message>
        <source>Paste OCR Text</source>
        <translation>Wklej tekst OCR</translation>
    </message>
</context>
<context>
    <name>VeskPromoOverlay</name>
    <message>
        <source>Beautiful Markdown for Linux</source>
        <translation>Piękny Markdown na Linuksa</translation>
    </message>
    <message>
        <source>Open clipboard Markdown in a dedicated editor — live preview, slash commands, and a calm writing surface.</source>
        <translation>Otwieraj Markdown ze schowka w osobnym edytorze — podgląd na żywo, polecenia po ukośniku i spokojne miejsce do pisania.</translation>
    </message>
    <message>
        <source>Live preview</source>
        <translation>Podgląd na żywo</translation>
    </message>
    <message>
        <source>Native &amp; light</source>
        <translation>Natywny i lekki</translation>
    </message>
    <message>
        <source>Offline</source>
        <translation>Bez sieci</translation>
    </message>
    <message>
        <source>Download vesk</source>
        <translation>Pobierz vesk</translation>
    </message>
    <message>
        <source>Not now</source>
        <translation>Nie teraz</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Zamknij</translation>
    </message>
</context>
<context>
    <name>QSSectionHeader</name>
    <message>
        <source>Pinned</source>
        <translation>Przypięte</translation>
    </message>
    <message>
        <source>History</source>
        <translation>Historia</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Wygląd</translation>
    </message>
    <message>
        <source>Previews</source>
        <translation>Podglądy</translation>
    </message>
    <message>
        <source>Show window</source>
        <translation>Pokazywanie okna</translation>
    </message>
    <message>
        <source>After selecting an item</source>
        <translation>Po wybraniu elementu</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
    <message>
        <source>Ignored applications</source>
        <translation>Ignorowane aplikacje</translation>
    </message>
    <message>
        <source>Danger zone</source>
        <translation>Strefa zagrożenia</translation>
    </message>
    <message>
        <source>Global shortcuts</source>
        <translation>Skróty globalne</translation>
    </message>
    <message>
        <source>GNOME Shell</source>
        <translation>GNOME Shell</translation>
    </message>
</context>
<context>
    <name>UI::SettingsView</name>
    <message>
        <source>General</source>
        <translation>Ogólne</translation>
    </message>
    <message>
        <source>Shortcuts</source>
        <translation>Skróty</translation>
    </message>
    <message>
        <source>Snippets</source>
        <translation>Fragmenty</translation>
    </message>
    <message>
        <source>Appearance</source>
        <translation>Wygląd</translation>
    </message>
    <message>
        <source>Privacy</source>
        <translation>Prywatność</translation>
    </message>
    <message>
        <source>Language</source>
        <translation>Język</translation>
    </message>
</context>
<context>
    <name>UI::GeneralSettingsTab</name>
    <message>
        <source>Center of screen</source>
        <translation>Środek ekranu</translation>
    </message>
    <message>
        <source>Near cursor</source>
        <translation>Przy kursorze</translation>
    </message>
    <message>
        <source>Near text field</source>
        <translation>Przy polu tekstowym</translation>
    </message>
    <message>
        <source>Launch at Login</source>
        <translation>Uruchamiaj po zalogowaniu</translation>
    </message>
    <message>
        <source>The autostart entry could not be changed, so this may not take effect.</source>
        <translation>Nie udało się zmienić wpisu autostartu, więc ta zmiana może nie zadziałać.</translation>
    </message>
    <message>
        <source>Remember last items</source>
        <translation>Pamiętaj ostatnie elementy</translation>
    </message>
    <message>
        <source>How many recent clipboard items to keep. Pinned items and snippets are never removed by this limit.</source>
        <translation>Ile ostatnich elementów schowka przechowywać. Przypięte elementy i fragmenty nigdy nie są usuwane przez ten limit.</translation>
    </message>
    <message>
        <source>Where the history panel appears when you press the shortcut.</source>
        <translation>Gdzie pojawia się panel historii po naciśnięciu skrótu.</translation>
    </message>
    <message>
        <source>Paste automatically</source>
        <translation>Wklejaj automatycznie</translation>
    </message>
    <message>
        <source>Only copy to clipboard</source>
        <translation>Tylko kopiuj do schowka</translation>
    </message>
    <message>
        <source>Automatic pasting is unavailable in this session.</source>
        <translation>Automatyczne wklejanie jest niedostępne w tej sesji.</translation>
    </message>
    <message>
        <source>It needs an X11 session with the XTest extension. Picked items are still copied to the clipboard.</source>
        <translation>Wymaga sesji X11 z rozszerzeniem XTest. Wybrane elementy nadal są kopiowane do schowka.</translation>
    </message>
    <message>
        <source>It needs the XTest extension of the X server, which XWayland does not offer here. Picked items are still copied to the clipboard.</source>
        <translation>Wymaga rozszerzenia XTest serwera X, którego XWayland tutaj nie oferuje. Wybrane elementy nadal są kopiowane do schowka.</translation>
    </message>
    <message>
        <source>In this Wayland session, automatic pasting reaches only apps that run on X11 (XWayland). In other apps the item is copied, and you paste it yourself.</source>
        <translation>W tej sesji Wayland automatyczne wklejanie działa tylko w aplikacjach uruchomionych w X11 (XWayland). W pozostałych element zostaje skopiowany, a wklejasz go samodzielnie.</translation>
    </message>
    <message>
        <source>Quillstack extension</source>
        <translation>Rozszerzenie Quillstack</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>Włącz</translation>
    </message>
    <message>
        <source>The extension could not be enabled.</source>
        <translation>Nie udało się włączyć rozszerzenia.</translation>
    </message>
    <message>
        <source>On</source>
        <translation>Włączone</translation>
    </message>
    <message>
        <source>Tells Quillstack which app is in front, and pastes into Wayland apps for it.</source>
        <translation>Mówi Quillstack, która aplikacja jest na wierzchu, i wkleja za niego w aplikacjach Wayland.</translation>
    </message>
    <message>
        <source>Starts at next login</source>
        <translation>Zacznie działać po następnym zalogowaniu</translation>
    </message>
    <message>
        <source>GNOME starts the extension at your next login. Until then, automatic pasting reaches only apps that run on X11 (XWayland).</source>
        <translation>GNOME uruchomi rozszerzenie po następnym zalogowaniu. Do tego czasu automatyczne wklejanie działa tylko w aplikacjach uruchomionych w X11 (XWayland).</translation>
    </message>
    <message>
        <source>GNOME lets only its Shell paste into Wayland apps and tell which app is in front: Quillstack&apos;s small extension does both. Without it, automatic pasting reaches only apps that run on X11 (XWayland).</source>
        <translation>GNOME pozwala tylko swojej powłoce wklejać w aplikacjach Wayland i wiedzieć, która aplikacja jest na wierzchu: małe rozszerzenie Quillstack robi jedno i drugie. Bez niego automatyczne wklejanie działa tylko w aplikacjach uruchomionych w X11 (XWayland).</translation>
    </message>
    <message>
        <source>Not available</source>
        <translation>Niedostępne</translation>
    </message>
    <message>
        <source>The extension needs GNOME 43 or later. Automatic pasting reaches only apps that run on X11 (XWayland).</source>
        <translation>Rozszerzenie wymaga GNOME 43 lub nowszego. Automatyczne wklejanie działa tylko w aplikacjach uruchomionych w X11 (XWayland).</translation>
    </message>
</context>
<context>
    <name>UI::ShortcutsSettingsTab</name>
    <message>
        <source>Show history:</source>
        <translation>Pokaż historię:</translation>
    </message>
    <message>
        <source>Paste last item as plain text:</source>
        <translation>Wklej ostatni element jako zwykły tekst:</translation>
    </message>
    <message>
        <source>Another application holds this shortcut, so it does nothing here. Record a different one, or free it in that application.</source>
        <translation>Inna aplikacja zajmuje ten skrót, więc tutaj nic nie robi. Nagraj inny albo zwolnij go w tamtej aplikacji.</translation>
    </message>
    <message>
        <source>Click a field and press the new key combination.</source>
        <translation>Kliknij pole i naciśnij nową kombinację klawiszy.</translation>
    </message>
    <message>
        <source>They are GNOME custom shortcuts and work whichever app is in front. GNOME Settings lists them too (Keyboard, View and Customize Shortcuts, Custom Shortcuts), and a change made there shows here.</source>
        <translation>To niestandardowe skróty GNOME, działające bez względu na to, która aplikacja jest na wierzchu. Wymieniają je też Ustawienia GNOME (Klawiatura, Wyświetlanie i dostosowywanie skrótów, Niestandardowe skróty), a zmiana wprowadzona tam pojawia się tutaj.</translation>
    </message>
    <message>
        <source>In this Wayland session they work only while a window of an X11 app has the focus.</source>
        <translation>W tej sesji Wayland działają tylko wtedy, gdy aktywne jest okno aplikacji X11.</translation>
    </message>
    <message>
        <source>This GNOME has no custom shortcuts, which would make them work in every app.</source>
        <translation>To środowisko GNOME nie ma niestandardowych skrótów, dzięki którym działałyby w każdej aplikacji.</translation>
    </message>
    <message>
        <source>GNOME&apos;s settings daemon does not carry out custom shortcuts here (gsd-media-keys is not running), which would make them work in every app.</source>
        <translation>Demon ustawień GNOME nie obsługuje tu niestandardowych skrótów (gsd-media-keys nie działa), dzięki którym działałyby w każdej aplikacji.</translation>
    </message>
</context>
<context>
    <name>UI::SnippetsSettingsTab</name>
    <message>
        <source>New Snippet</source>
        <translation>Nowy fragment</translation>
    </message>
    <message>
        <source>Untitled</source>
        <translation>Bez tytułu</translation>
    </message>
    <message>
        <source>No snippets yet</source>
        <translation>Nie ma jeszcze fragmentów</translation>
    </message>
    <message>
        <source>No snippet selected</source>
        <translation>Nie wybrano fragmentu</translation>
    </message>
    <message>
        <source>Delete Snippet</source>
        <translation>Usuń fragment</translation>
    </message>
    <message>
        <source>Unsaved</source>
        <translation>Niezapisane</translation>
    </message>
    <message>
        <source>Create snippets for text you paste often — signatures, addresses, templates.</source>
        <translation>Twórz fragmenty dla tekstów, które często wklejasz — podpisów, adresów, szablonów.</translation>
    </message>
    <message>
        <source>Title</source>
        <translation>Tytuł</translation>
    </message>
    <message>
        <source>Content</source>
        <translation>Treść</translation>
    </message>
    <message>
        <source>Saved</source>
        <translation>Zapisano</translation>
    </message>
    <message>
        <source>You have unsaved changes</source>
        <translation>Masz niezapisane zmiany</translation>
    </message>
    <message>
        <source>Could not save: the history file refused this change. Another program may have changed or removed this snippet.</source>
        <translation>Nie udało się zapisać: plik historii odrzucił tę zmianę. Inny program mógł zmienić lub usunąć ten fragment.</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>Zapisz</translation>
    </message>
</context>
<context>
    <name>UI::AppearanceSettingsTab</name>
    <message>
        <source>System</source>
        <translation>Systemowy</translation>
    </message>
    <message>
        <source>Light</source>
        <translation>Jasny</translation>
    </message>
    <message>
        <source>Dark</source>
        <translation>Ciemny</translation>
    </message>
    <message>
        <source>Preview font size: </source>
        <translation>Rozmiar czcionki podglądu: </translation>
    </message>
    <message>
        <source>System follows the desktop's light or dark setting. Every Quillstack window changes at once.</source>
        <translation>Tryb systemowy podąża za jasnym lub ciemnym ustawieniem pulpitu. Wszystkie okna Quillstack zmieniają się od razu.</translation>
    </message>
    <message>
        <source>Preview font size</source>
        <translation>Rozmiar czcionki podglądu</translation>
    </message>
    <message>
        <source>The quick brown fox jumps over the lazy dog</source>
        <translation>Pchnąć w tę łódź jeża lub ośm skrzyń fig</translation>
    </message>
</context>
<context>
    <name>UI::PrivacySettingsTab</name>
    <message>
        <source>Clear entire history?</source>
        <translation>Wyczyścić całą historię?</translation>
    </message>
    <message>
        <source>Every item goes, pinned ones too. Snippets are kept. This cannot be undone.</source>
        <translation>Usunięte zostaną wszystkie elementy, także przypięte. Fragmenty zostaną zachowane. Tej operacji nie można cofnąć.</translation>
    </message>
    <message>
        <source>Clear History</source>
        <translation>Wyczyść historię</translation>
    </message>
    <message>
        <source>Reset Quillstack?</source>
        <translation>Zresetować Quillstack?</translation>
    </message>
    <message>
        <source>This deletes the entire history, all images and every setting, restoring the app to a fresh install. Quillstack will restart automatically.</source>
        <translation>Spowoduje to usunięcie całej historii, wszystkich obrazów i wszystkich ustawień, przywracając aplikację do stanu po świeżej instalacji. Quillstack uruchomi się ponownie automatycznie.</translation>
    </message>
    <message>
        <source>Erase and Restart</source>
        <translation>Wymaż i uruchom ponownie</translation>
    </message>
    <message>
        <source>Not everything could be erased</source>
        <translation>Nie udało się wymazać wszystkiego</translation>
    </message>
    <message>
        <source>Some of Quillstack's data could not be removed, so Quillstack has not restarted. It goes on with its default settings. Make sure no other program is using its files, then try again.</source>
        <translation>Części danych Quillstack nie udało się usunąć, więc Quillstack nie został uruchomiony ponownie. Działa dalej z ustawieniami domyślnymi. Upewnij się, że żaden inny program nie używa jego plików, i spróbuj ponownie.</translation>
    </message>
    <message>
        <source>Quillstack could not restart</source>
        <translation>Nie udało się ponownie uruchomić Quillstack</translation>
    </message>
    <message>
        <source>All data has been erased, but a new instance could not be started. Quillstack goes on with its default settings; quit and start it again to begin afresh.</source>
        <translation>Wszystkie dane zostały wymazane, ale nie udało się uruchomić nowej instancji. Quillstack działa dalej z ustawieniami domyślnymi; zamknij go i uruchom ponownie, aby zacząć od nowa.</translation>
    </message>
    <message>
        <source>Ignore concealed content (password managers)</source>
        <translation>Ignoruj ukrytą zawartość (menedżery haseł)</translation>
    </message>
    <message>
        <source>Skips content marked secret by 1Password, Bitwarden and similar apps.</source>
        <translation>Pomija zawartość oznaczoną jako tajna przez 1Password, Bitwarden i podobne aplikacje.</translation>
    </message>
    <message>
        <source>Clipboard changes from these apps are never stored.</source>
        <translation>Zmiany schowka z tych aplikacji nigdy nie są zapisywane.</translation>
    </message>
    <message>
        <source>Add…</source>
        <translation>Dodaj…</translation>
    </message>
    <message>
        <source>Remove</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Clear entire history now</source>
        <translation>Wyczyść teraz całą historię</translation>
    </message>
    <message>
        <source>Restores Quillstack to the state of a fresh installation.</source>
        <translation>Przywraca Quillstack do stanu po świeżej instalacji.</translation>
    </message>
    <message>
        <source>Erase all app data…</source>
        <translation>Wymaż wszystkie dane aplikacji…</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack reads the clipboard through the desktop&apos;s data control, and the desktop tells which app copied.</source>
        <translation>W tej sesji Wayland Quillstack odczytuje schowek dzięki protokołowi data control pulpitu, a pulpit podaje, która aplikacja skopiowała.</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack reads the clipboard through the desktop&apos;s data control, but the desktop does not tell which Wayland app copied: the list applies to X11 apps only.</source>
        <translation>W tej sesji Wayland Quillstack odczytuje schowek dzięki protokołowi data control pulpitu, ale pulpit nie podaje, która aplikacja Wayland skopiowała: lista dotyczy tylko aplikacji X11.</translation>
    </message>
    <message>
        <source>In this Wayland session Quillstack reads the clipboard of X11 apps (XWayland) and cannot tell which Wayland app copied: the list applies to X11 apps only.</source>
        <translation>W tej sesji Wayland Quillstack odczytuje schowek aplikacji X11 (XWayland) i nie wie, która aplikacja Wayland skopiowała: lista dotyczy tylko aplikacji X11.</translation>
    </message>
    <message>
        <source>In this GNOME session Quillstack cannot tell which Wayland app copied until its GNOME Shell extension runs: the list applies to X11 apps only.</source>
        <translation>W tej sesji GNOME Quillstack nie wie, która aplikacja Wayland skopiowała, dopóki nie działa jego rozszerzenie GNOME Shell: lista dotyczy tylko aplikacji X11.</translation>
    </message>
</context>
<context>
    <name>UI::LanguageSettingsTab</name>
    <message>
        <source>Interface language updates instantly — no restart needed.</source>
        <translation>Język interfejsu zmienia się od razu — bez ponownego uruchamiania.</translation>
    </message>
    <message>
        <source>System language</source>
        <translation>Język systemu</translation>
    </message>
    <message>
        <source>Follow the desktop's language settings</source>
        <translation>Zgodnie z ustawieniami języka pulpitu</translation>
    </message>
</context>
<context>
    <name>UI::ApplicationPicker</name>
    <message>
        <source>Choose a Desktop Entry</source>
        <translation>Wybierz plik aplikacji</translation>
    </message>
    <message>
        <source>Desktop entries (*.desktop)</source>
        <translation>Pliki aplikacji (*.desktop)</translation>
    </message>
    <message>
        <source>Ignore an Application</source>
        <translation>Ignoruj aplikację</translation>
    </message>
    <message>
        <source>Search applications</source>
        <translation>Szukaj aplikacji</translation>
    </message>
    <message>
        <source>Choose File…</source>
        <translation>Wybierz plik…</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>Add</source>
        <translation>Dodaj</translation>
    </message>
</context>
<context>
    <name>UI::SettingsWidgets</name>
    <message>
        <source>Cancel</source>
        <translation>Anuluj</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>PasteboardMonitor</name>
    <message>
        <source>A copy of %1 was not kept: it is larger than the history takes.</source>
        <translation>Kopia o rozmiarze %1 nie została zachowana: jest większa, niż mieści historia.</translation>
    </message>
    <message>
        <source>A copy of %1 was not kept: the program that made it stopped handing it over.</source>
        <translation>Kopia o rozmiarze %1 nie została zachowana: program, który ją utworzył, przestał ją przekazywać.</translation>
    </message>
    <message>
        <source>A copy of %1 was not kept: the program that made it took more than %2 s to hand it over.</source>
        <translation>Kopia o rozmiarze %1 nie została zachowana: program, który ją utworzył, przekazywał ją dłużej niż %2 s.</translation>
    </message>
    <message>
        <source>A copy was not kept: the program that made it did not hand it over.</source>
        <translation>Kopia nie została zachowana: program, który ją utworzył, jej nie przekazał.</translation>
    </message>
</context>
<context>
    <name>PasteService</name>
    <message>
        <source>The picture was not pasted: its file is missing or damaged.</source>
        <translation>Obraz nie został wklejony: jego plik zaginął lub jest uszkodzony.</translation>
    </message>
    <message>
        <source>The item was not copied: the system did not give Quillstack the clipboard. Try again.</source>
        <translation>Element nie został skopiowany: system nie oddał schowka programowi Quillstack. Spróbuj ponownie.</translation>
    </message>
    <message>
        <source>The item is on the clipboard, but Quillstack could not type the paste key. Paste it yourself.</source>
        <translation>Element jest w schowku, ale Quillstack nie mógł nacisnąć klawisza wklejania. Wklej go samodzielnie.</translation>
    </message>
</context>
<context>
    <name>App::CaptureServices</name>
    <message>
        <source>Quillstack lost its connection to the Wayland compositor and cannot reach it again: copies made in Wayland apps are not kept, and picks are not pasted into them. Quillstack keeps trying.</source>
        <translation>Quillstack utracił połączenie z kompozytorem Waylanda i nie może go ponownie nawiązać: kopie z aplikacji Waylanda nie są zachowywane, a wybrane elementy nie są do nich wklejane. Quillstack nadal próbuje.</translation>
    </message>
    <message>
        <source>Quillstack is connected to the Wayland compositor again: copies made in Wayland apps are kept again.</source>
        <translation>Quillstack znów jest połączony z kompozytorem Waylanda: kopie z aplikacji Waylanda są znów zachowywane.</translation>
    </message>
</context>
<context>
    <name>MarkdownPreviewView</name>
    <message>
        <source>Image</source>
        <translation>Obraz</translation>
    </message>
    <message>
        <source>%1.</source>
        <translation>%1.</translation>
    </message>
    <message>
        <source>•</source>
        <translation>•</translation>
    </message>
    <message>
        <source>Copy</source>
        <translation>Kopiuj</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Zaznacz wszystko</translation>
    </message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Cofnij</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Ponów</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Wy&amp;tnij</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Kopiuj</translation>
    </message>
    <message>
        <source>Copy &amp;Link Location</source>
        <translation>Kopiuj adres &amp;odnośnika</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Wklej</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Usuń</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Zaznacz wszystko</translation>
    </message>
</context>
<context>
    <name>Platform::QtSystemTray</name>
    <message>
        <source>Quillstack: this desktop has no system tray; the status icon will appear when one becomes available.</source>
        <translation>Quillstack: ten pulpit nie ma zasobnika systemowego; ikona stanu pojawi się, gdy zasobnik będzie dostępny.</translation>
    </message>
    <message>
        <source>Quillstack: the panel refused the status icon (%1); the icon will appear when a system tray takes it.</source>
        <translation>Quillstack: panel odrzucił ikonę stanu (%1); ikona pojawi się, gdy przyjmie ją zasobnik systemowy.</translation>
    </message>
</context>
<context>
    <name>Platform::WaylandKeys::FakeInputKeyboard</name>
    <message>
        <source>Pastes the item you pick into the window you were working in</source>
        <translation>Wkleja wybrany element do okna, w którym pracujesz</translation>
    </message>
</context>
<context>
    <name>StorageProblem</name>
    <message>
        <source>the disk is full</source>
        <translation>dysk jest pełny</translation>
    </message>
    <message>
        <source>another program is using it</source>
        <translation>używa jej inny program</translation>
    </message>
    <message>
        <source>the file is read-only</source>
        <translation>plik jest tylko do odczytu</translation>
    </message>
    <message>
        <source>the folder is read-only</source>
        <translation>folder jest tylko do odczytu</translation>
    </message>
    <message>
        <source>the disk reported an error</source>
        <translation>dysk zgłosił błąd</translation>
    </message>
    <message>
        <source>the file is not a history database</source>
        <translation>plik nie jest bazą historii</translation>
    </message>
    <message>
        <source>it was written by a newer version of Quillstack</source>
        <translation>została zapisana przez nowszą wersję Quillstack</translation>
    </message>
    <message>
        <source>the file is a database of another program</source>
        <translation>plik jest bazą danych innego programu</translation>
    </message>
    <message>
        <source>The history cannot be opened: %1 (%2)</source>
        <translation>Nie można otworzyć historii: %1 (%2)</translation>
    </message>
    <message>
        <source>The history cannot be saved: %1 (%2)</source>
        <translation>Nie można zapisać historii: %1 (%2)</translation>
    </message>
    <message>
        <source>New copies and changes are kept in memory and saved as soon as that is possible again.</source>
        <translation>Nowe kopie i zmiany są przechowywane w pamięci i zostaną zapisane, gdy tylko będzie to znowu możliwe.</translation>
    </message>
    <message>
        <source>Changes that could not be saved before quitting are lost: %1.</source>
        <translation>Zmiany, których nie udało się zapisać przed zamknięciem, przepadły: %1.</translation>
    </message>
    <message>
        <source>The history is saved again.</source>
        <translation>Historia znów jest zapisywana.</translation>
    </message>
    <message>
        <source>Changes that could not be saved before quitting (%1) are kept in %2 and saved at the next start.</source>
        <translation>Zmiany, których nie udało się zapisać przed zamknięciem (%1), są przechowywane w %2 i zostaną zapisane przy następnym uruchomieniu.</translation>
    </message>
    <message>
        <source>Changes kept from the last run are saved in the history: %1.</source>
        <translation>Zmiany przechowane z poprzedniego uruchomienia są już zapisane w historii: %1.</translation>
    </message>
    <message>
        <source>Changes kept from an earlier run cannot be read, and their file is left as it is: %1</source>
        <translation>Nie można odczytać zmian przechowanych z wcześniejszego uruchomienia; ich plik pozostaje nietknięty: %1</translation>
    </message>
    <message>
        <source>Changes kept from an earlier run are saved, but their file cannot be removed, so the next start brings them back again: %1</source>
        <translation>Zmiany przechowane z wcześniejszego uruchomienia są zapisane, ale nie można usunąć ich pliku, więc następne uruchomienie przywróci je ponownie: %1</translation>
    </message>
</context>
<context>
    <name>App::QuitGuard</name>
    <message>
        <source>Quit and lose the changes that are not saved?</source>
        <translation>Zakończyć i utracić niezapisane zmiany?</translation>
    </message>
    <message>
        <source>Changes not saved: %1. No other place can keep them until the next start either. While Quillstack runs, it saves them as soon as the history can be written again.</source>
        <translation>Niezapisane zmiany: %1. Nie można ich też przechować nigdzie indziej do następnego uruchomienia. Dopóki Quillstack działa, zapisze je, gdy tylko historię będzie można znowu zapisać.</translation>
    </message>
    <message>
        <source>Quit Anyway</source>
        <translation>Zakończ mimo to</translation>
    </message>
    <message>
        <source>Keep Running</source>
        <translation>Nie kończ</translation>
    </message>
</context>
</TS>
