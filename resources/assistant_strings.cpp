/*
 * Holds the assistant's user-visible texts in many languages, as constexpr tables pairing an id
 * with UTF-16 text. languageTables turns the Translations struct into the language tables at
 * compile time, and one StringResources object wraps them. assistantStrings hands out that object,
 * and assistantString looks up one id through loadResourceString.
 */
#include "resources/assistant_strings.h"

#include <array>

#include "common/resource_string.h"
#include "resources/translations.h"

namespace quillora {
namespace {

using platform::StringEntry;

// Every translation of the program's texts, by the names languageTables() reads.
struct Translations {
    // The same sixteen ids appear in every table: 104 to 123, without 107, 112, 113 and 116. Each
    // duration is a whole string, not a number joined to a unit, so every language can use its own
    // word order and plural forms.
    static constexpr std::array english{
        StringEntry{104, u"1 Minute"},
        StringEntry{105, u"10 Minutes"},
        StringEntry{106, u"Start/Stop Rotation"},
        StringEntry{108, u"Quit"},
        StringEntry{109, u"New content available"},
        StringEntry{110, u"New client available, click here to update"},
        StringEntry{111, u"Wallpaper rotation deactivated"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Rotate Wallpaper Every:"},
        StringEntry{117, u"Open Quillora"},
        StringEntry{118, u"30 Minutes"},
        StringEntry{119, u"1 Hour"},
        StringEntry{120, u"6 Hours"},
        StringEntry{121, u"1 Day"},
        StringEntry{122, u"Fail to update wallpaper rotation frequency"},
        StringEntry{123, u"Fail to activate or deactivate wallpaper rotation"},
    };

    // Czech changes the noun after the number ("1 minuta", "10 minut", "1 hodina", "6 hodin"),
    // which is why each duration has its own entry.
    static constexpr std::array czech{
        StringEntry{104, u"1 minuta"},
        StringEntry{105, u"10 minut"},
        StringEntry{106, u"Spustit/zastavit střídání"},
        StringEntry{108, u"Ukončit"},
        StringEntry{109, u"K dispozici je nový obsah"},
        StringEntry{110, u"K dispozici je nový klient, klikněte sem pro aktualizaci"},
        StringEntry{111, u"Střídání tapet bylo vypnuto"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Střídat tapetu každých:"},
        StringEntry{117, u"Otevřít Quillora"},
        StringEntry{118, u"30 minut"},
        StringEntry{119, u"1 hodina"},
        StringEntry{120, u"6 hodin"},
        StringEntry{121, u"1 den"},
        StringEntry{122, u"Nepodařilo se změnit frekvenci střídání tapet"},
        StringEntry{123, u"Nepodařilo se zapnout nebo vypnout střídání tapet"},
    };

    // The two long entries 122 and 123 are split over two lines only for width; each is still one
    // string literal.
    static constexpr std::array german{
        StringEntry{104, u"1 Minute"},
        StringEntry{105, u"10 Minuten"},
        StringEntry{106, u"Wechsel starten/stoppen"},
        StringEntry{108, u"Beenden"},
        StringEntry{109, u"Neue Inhalte verfügbar"},
        StringEntry{110, u"Neuer Client verfügbar, hier klicken zum Aktualisieren"},
        StringEntry{111, u"Hintergrundbildwechsel deaktiviert"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Hintergrundbild wechseln alle:"},
        StringEntry{117, u"Quillora öffnen"},
        StringEntry{118, u"30 Minuten"},
        StringEntry{119, u"1 Stunde"},
        StringEntry{120, u"6 Stunden"},
        StringEntry{121, u"1 Tag"},
        StringEntry{122,
                    u"Die Wechselhäufigkeit des Hintergrundbilds konnte nicht geändert werden"},
        StringEntry{123,
                    u"Der Hintergrundbildwechsel konnte nicht aktiviert oder deaktiviert werden"},
    };

    // The Greek texts are stored directly as UTF-16 literals, so the source file must be read as
    // UTF-8 for them to come out right.
    static constexpr std::array greek{
        StringEntry{104, u"1 λεπτό"},
        StringEntry{105, u"10 λεπτά"},
        StringEntry{106, u"Έναρξη/Διακοπή εναλλαγής"},
        StringEntry{108, u"Έξοδος"},
        StringEntry{109, u"Διατίθεται νέο περιεχόμενο"},
        StringEntry{110, u"Διατίθεται νέο πρόγραμμα, κάντε κλικ εδώ για ενημέρωση"},
        StringEntry{111, u"Η εναλλαγή ταπετσαρίας απενεργοποιήθηκε"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Εναλλαγή ταπετσαρίας κάθε:"},
        StringEntry{117, u"Άνοιγμα Quillora"},
        StringEntry{118, u"30 λεπτά"},
        StringEntry{119, u"1 ώρα"},
        StringEntry{120, u"6 ώρες"},
        StringEntry{121, u"1 ημέρα"},
        StringEntry{122, u"Αποτυχία ενημέρωσης της συχνότητας εναλλαγής ταπετσαρίας"},
        StringEntry{123, u"Αποτυχία ενεργοποίησης ή απενεργοποίησης της εναλλαγής ταπετσαρίας"},
    };

    // This table matches spanishAmerica except for entry 123, where this one says "activar o
    // desactivar".
    static constexpr std::array spanishSpain{
        StringEntry{104, u"1 minuto"},
        StringEntry{105, u"10 minutos"},
        StringEntry{106, u"Iniciar/detener rotación"},
        StringEntry{108, u"Salir"},
        StringEntry{109, u"Nuevo contenido disponible"},
        StringEntry{110, u"Nuevo cliente disponible, haz clic aquí para actualizar"},
        StringEntry{111, u"Rotación de fondos de pantalla desactivada"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Cambiar fondo de pantalla cada:"},
        StringEntry{117, u"Abrir Quillora"},
        StringEntry{118, u"30 minutos"},
        StringEntry{119, u"1 hora"},
        StringEntry{120, u"6 horas"},
        StringEntry{121, u"1 día"},
        StringEntry{122, u"No se pudo actualizar la frecuencia de rotación del fondo de pantalla"},
        StringEntry{123, u"No se pudo activar o desactivar la rotación del fondo de pantalla"},
    };

    // This is the Latin American copy of spanishSpain. Its only different entry is 123 ("activar
    // ni desactivar"); a change to any other entry belongs in both tables.
    static constexpr std::array spanishAmerica{
        StringEntry{104, u"1 minuto"},
        StringEntry{105, u"10 minutos"},
        StringEntry{106, u"Iniciar/detener rotación"},
        StringEntry{108, u"Salir"},
        StringEntry{109, u"Nuevo contenido disponible"},
        StringEntry{110, u"Nuevo cliente disponible, haz clic aquí para actualizar"},
        StringEntry{111, u"Rotación de fondos de pantalla desactivada"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Cambiar fondo de pantalla cada:"},
        StringEntry{117, u"Abrir Quillora"},
        StringEntry{118, u"30 minutos"},
        StringEntry{119, u"1 hora"},
        StringEntry{120, u"6 horas"},
        StringEntry{121, u"1 día"},
        StringEntry{122, u"No se pudo actualizar la frecuencia de rotación del fondo de pantalla"},
        StringEntry{123, u"No se pudo activar ni desactivar la rotación del fondo de pantalla"},
    };

    static constexpr std::array french{
        StringEntry{104, u"1 minute"},
        StringEntry{105, u"10 minutes"},
        StringEntry{106, u"Démarrer/arrêter la rotation"},
        StringEntry{108, u"Quitter"},
        StringEntry{109, u"Nouveau contenu disponible"},
        StringEntry{110, u"Nouveau client disponible, cliquez ici pour mettre à jour"},
        StringEntry{111, u"Rotation du fond d\u2019écran désactivée"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Changer de fond d\u2019écran toutes les :"},
        StringEntry{117, u"Ouvrir Quillora"},
        StringEntry{118, u"30 minutes"},
        StringEntry{119, u"1 heure"},
        StringEntry{120, u"6 heures"},
        StringEntry{121, u"1 jour"},
        StringEntry{122, u"Impossible de modifier la fréquence de rotation du fond d\u2019écran"},
        StringEntry{123,
                    u"Impossible d\u2019activer ou de désactiver la rotation du fond d\u2019écran"},
    };

    // Hungarian keeps the noun singular after a number, so "1 perc" and "10 perc" share the same
    // word.
    static constexpr std::array hungarian{
        StringEntry{104, u"1 perc"},
        StringEntry{105, u"10 perc"},
        StringEntry{106, u"Váltás indítása/leállítása"},
        StringEntry{108, u"Kilépés"},
        StringEntry{109, u"Új tartalom érhető el"},
        StringEntry{110, u"Új kliens érhető el, kattintson ide a frissítéshez"},
        StringEntry{111, u"A háttérkép-váltás kikapcsolva"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Háttérkép váltása:"},
        StringEntry{117, u"Quillora megnyitása"},
        StringEntry{118, u"30 perc"},
        StringEntry{119, u"1 óra"},
        StringEntry{120, u"6 óra"},
        StringEntry{121, u"1 nap"},
        StringEntry{122, u"Nem sikerült módosítani a háttérkép-váltás gyakoriságát"},
        StringEntry{123, u"Nem sikerült be- vagy kikapcsolni a háttérkép-váltást"},
    };

    // Italian changes the ending after a number ("1 minuto", "10 minuti"), which again needs a
    // whole string per duration.
    static constexpr std::array italian{
        StringEntry{104, u"1 minuto"},
        StringEntry{105, u"10 minuti"},
        StringEntry{106, u"Avvia/interrompi rotazione"},
        StringEntry{108, u"Esci"},
        StringEntry{109, u"Nuovi contenuti disponibili"},
        StringEntry{110, u"Nuovo client disponibile, fai clic qui per aggiornare"},
        StringEntry{111, u"Rotazione dello sfondo disattivata"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Cambia sfondo ogni:"},
        StringEntry{117, u"Apri Quillora"},
        StringEntry{118, u"30 minuti"},
        StringEntry{119, u"1 ora"},
        StringEntry{120, u"6 ore"},
        StringEntry{121, u"1 giorno"},
        StringEntry{122, u"Impossibile aggiornare la frequenza di rotazione dello sfondo"},
        StringEntry{123, u"Impossibile attivare o disattivare la rotazione dello sfondo"},
    };

    // The Japanese entries keep a space between the number and the unit (for example, "10 分").
    static constexpr std::array japanese{
        StringEntry{104, u"1 分"},
        StringEntry{105, u"10 分"},
        StringEntry{106, u"ローテーションの開始/停止"},
        StringEntry{108, u"終了"},
        StringEntry{109, u"新しいコンテンツがあります"},
        StringEntry{110, u"新しいクライアントがあります。ここをクリックして更新してください"},
        StringEntry{111, u"壁紙のローテーションを停止しました"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"壁紙の変更間隔:"},
        StringEntry{117, u"Quillora を開く"},
        StringEntry{118, u"30 分"},
        StringEntry{119, u"1 時間"},
        StringEntry{120, u"6 時間"},
        StringEntry{121, u"1 日"},
        StringEntry{122, u"壁紙のローテーション間隔を変更できませんでした"},
        StringEntry{123, u"壁紙のローテーションを開始または停止できませんでした"},
    };

    // The Korean entries join the number and the unit with no space (for example, "10분").
    static constexpr std::array korean{
        StringEntry{104, u"1분"},
        StringEntry{105, u"10분"},
        StringEntry{106, u"순환 시작/중지"},
        StringEntry{108, u"종료"},
        StringEntry{109, u"새 콘텐츠 사용 가능"},
        StringEntry{110, u"새 클라이언트를 사용할 수 있습니다. 업데이트하려면 여기를 클릭하세요"},
        StringEntry{111, u"배경 화면 순환이 비활성화되었습니다"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"배경 화면 변경 간격:"},
        StringEntry{117, u"Quillora 열기"},
        StringEntry{118, u"30분"},
        StringEntry{119, u"1시간"},
        StringEntry{120, u"6시간"},
        StringEntry{121, u"1일"},
        StringEntry{122, u"배경 화면 순환 주기를 변경하지 못했습니다"},
        StringEntry{123, u"배경 화면 순환을 활성화 또는 비활성화하지 못했습니다"},
    };

    // Polish uses "minuta" after 1 and "minut" after 10 and 30, and "godzina" after 1 but "godzin"
    // after 6.
    static constexpr std::array polish{
        StringEntry{104, u"1 minuta"},
        StringEntry{105, u"10 minut"},
        StringEntry{106, u"Uruchom/zatrzymaj zmianę"},
        StringEntry{108, u"Zakończ"},
        StringEntry{109, u"Dostępne są nowe treści"},
        StringEntry{110, u"Dostępny jest nowy klient, kliknij tutaj, aby zaktualizować"},
        StringEntry{111, u"Zmiana tapet została wyłączona"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Zmieniaj tapetę co:"},
        StringEntry{117, u"Otwórz Quillora"},
        StringEntry{118, u"30 minut"},
        StringEntry{119, u"1 godzina"},
        StringEntry{120, u"6 godzin"},
        StringEntry{121, u"1 dzień"},
        StringEntry{122, u"Nie udało się zmienić częstotliwości zmiany tapet"},
        StringEntry{123, u"Nie udało się włączyć ani wyłączyć zmiany tapet"},
    };

    // This table is for Brazilian Portuguese; there is no separate table for Portugal.
    static constexpr std::array portugueseBrazil{
        StringEntry{104, u"1 minuto"},
        StringEntry{105, u"10 minutos"},
        StringEntry{106, u"Iniciar/parar rotação"},
        StringEntry{108, u"Sair"},
        StringEntry{109, u"Novo conteúdo disponível"},
        StringEntry{110, u"Novo cliente disponível, clique aqui para atualizar"},
        StringEntry{111, u"Rotação de papel de parede desativada"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Trocar papel de parede a cada:"},
        StringEntry{117, u"Abrir Quillora"},
        StringEntry{118, u"30 minutos"},
        StringEntry{119, u"1 hora"},
        StringEntry{120, u"6 horas"},
        StringEntry{121, u"1 dia"},
        StringEntry{122, u"Falha ao atualizar a frequência de rotação do papel de parede"},
        StringEntry{123, u"Falha ao ativar ou desativar a rotação do papel de parede"},
    };

    // Romanian puts "de" between numbers from 20 up and the noun, so 118 reads "30 de minute"
    // while 105 reads "10 minute".
    static constexpr std::array romanian{
        StringEntry{104, u"1 minut"},
        StringEntry{105, u"10 minute"},
        StringEntry{106, u"Pornește/oprește rotația"},
        StringEntry{108, u"Ieșire"},
        StringEntry{109, u"Conținut nou disponibil"},
        StringEntry{110, u"Client nou disponibil, faceți clic aici pentru actualizare"},
        StringEntry{111, u"Rotația imaginilor de fundal a fost dezactivată"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Schimbă imaginea de fundal la fiecare:"},
        StringEntry{117, u"Deschide Quillora"},
        StringEntry{118, u"30 de minute"},
        StringEntry{119, u"1 oră"},
        StringEntry{120, u"6 ore"},
        StringEntry{121, u"1 zi"},
        StringEntry{122, u"Frecvența de rotație a imaginii de fundal nu a putut fi actualizată"},
        StringEntry{123, u"Rotația imaginii de fundal nu a putut fi activată sau dezactivată"},
    };

    // Russian uses three noun forms here: "1 минута", "10 минут" and "6 часов" next to "1 час".
    static constexpr std::array russian{
        StringEntry{104, u"1 минута"},
        StringEntry{105, u"10 минут"},
        StringEntry{106, u"Запустить/остановить смену"},
        StringEntry{108, u"Выход"},
        StringEntry{109, u"Доступно новое содержимое"},
        StringEntry{110, u"Доступен новый клиент, нажмите здесь для обновления"},
        StringEntry{111, u"Смена обоев отключена"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Менять обои каждые:"},
        StringEntry{117, u"Открыть Quillora"},
        StringEntry{118, u"30 минут"},
        StringEntry{119, u"1 час"},
        StringEntry{120, u"6 часов"},
        StringEntry{121, u"1 день"},
        StringEntry{122, u"Не удалось изменить частоту смены обоев"},
        StringEntry{123, u"Не удалось включить или отключить смену обоев"},
    };

    // The Thai entries put a space between the number and the unit but no spaces between words, as
    // Thai is written.
    static constexpr std::array thai{
        StringEntry{104, u"1 นาที"},
        StringEntry{105, u"10 นาที"},
        StringEntry{106, u"เริ่ม/หยุดการหมุนเวียน"},
        StringEntry{108, u"ออก"},
        StringEntry{109, u"มีเนื้อหาใหม่"},
        StringEntry{110, u"มีไคลเอนต์ใหม่ คลิกที่นี่เพื่ออัปเดต"},
        StringEntry{111, u"ปิดการหมุนเวียนภาพพื้นหลังแล้ว"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"เปลี่ยนภาพพื้นหลังทุก:"},
        StringEntry{117, u"เปิด Quillora"},
        StringEntry{118, u"30 นาที"},
        StringEntry{119, u"1 ชั่วโมง"},
        StringEntry{120, u"6 ชั่วโมง"},
        StringEntry{121, u"1 วัน"},
        StringEntry{122, u"ไม่สามารถอัปเดตความถี่การหมุนเวียนภาพพื้นหลังได้"},
        StringEntry{123, u"ไม่สามารถเปิดหรือปิดการหมุนเวียนภาพพื้นหลังได้"},
    };

    static constexpr std::array turkish{
        StringEntry{104, u"1 Dakika"},
        StringEntry{105, u"10 Dakika"},
        StringEntry{106, u"Döndürmeyi Başlat/Durdur"},
        StringEntry{108, u"Çıkış"},
        StringEntry{109, u"Yeni içerik mevcut"},
        StringEntry{110, u"Yeni istemci mevcut, güncellemek için buraya tıklayın"},
        StringEntry{111, u"Duvar kâğıdı döndürme devre dışı bırakıldı"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Duvar Kâğıdını Değiştirme Sıklığı:"},
        StringEntry{117, u"Quillora\u2019yı Aç"},
        StringEntry{118, u"30 Dakika"},
        StringEntry{119, u"1 Saat"},
        StringEntry{120, u"6 Saat"},
        StringEntry{121, u"1 Gün"},
        StringEntry{122, u"Duvar kâğıdı döndürme sıklığı güncellenemedi"},
        StringEntry{123, u"Duvar kâğıdı döndürme etkinleştirilemedi veya devre dışı bırakılamadı"},
    };

    // The Indonesian entries keep the English loanword "wallpaper" in 111, 115, 122 and 123.
    static constexpr std::array indonesian{
        StringEntry{104, u"1 Menit"},
        StringEntry{105, u"10 Menit"},
        StringEntry{106, u"Mulai/Hentikan Rotasi"},
        StringEntry{108, u"Keluar"},
        StringEntry{109, u"Konten baru tersedia"},
        StringEntry{110, u"Klien baru tersedia, klik di sini untuk memperbarui"},
        StringEntry{111, u"Rotasi wallpaper dinonaktifkan"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Ganti Wallpaper Setiap:"},
        StringEntry{117, u"Buka Quillora"},
        StringEntry{118, u"30 Menit"},
        StringEntry{119, u"1 Jam"},
        StringEntry{120, u"6 Jam"},
        StringEntry{121, u"1 Hari"},
        StringEntry{122, u"Gagal memperbarui frekuensi rotasi wallpaper"},
        StringEntry{123, u"Gagal mengaktifkan atau menonaktifkan rotasi wallpaper"},
    };

    // The Malay entries follow Indonesian closely but are separate texts, such as "baharu" and
    // "kertas dinding".
    static constexpr std::array malay{
        StringEntry{104, u"1 Minit"},
        StringEntry{105, u"10 Minit"},
        StringEntry{106, u"Mula/Henti Putaran"},
        StringEntry{108, u"Keluar"},
        StringEntry{109, u"Kandungan baharu tersedia"},
        StringEntry{110, u"Klien baharu tersedia, klik di sini untuk mengemas kini"},
        StringEntry{111, u"Putaran kertas dinding dinyahaktifkan"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Tukar Kertas Dinding Setiap:"},
        StringEntry{117, u"Buka Quillora"},
        StringEntry{118, u"30 Minit"},
        StringEntry{119, u"1 Jam"},
        StringEntry{120, u"6 Jam"},
        StringEntry{121, u"1 Hari"},
        StringEntry{122, u"Gagal mengemas kini kekerapan putaran kertas dinding"},
        StringEntry{123, u"Gagal mengaktifkan atau menyahaktifkan putaran kertas dinding"},
    };

    // The Vietnamese entries are stored with their tone marks precomposed, as UTF-16 literals.
    static constexpr std::array vietnamese{
        StringEntry{104, u"1 phút"},
        StringEntry{105, u"10 phút"},
        StringEntry{106, u"Bắt đầu/Dừng xoay vòng"},
        StringEntry{108, u"Thoát"},
        StringEntry{109, u"Có nội dung mới"},
        StringEntry{110, u"Có phiên bản mới, nhấp vào đây để cập nhật"},
        StringEntry{111, u"Đã tắt xoay vòng hình nền"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"Đổi hình nền mỗi:"},
        StringEntry{117, u"Mở Quillora"},
        StringEntry{118, u"30 phút"},
        StringEntry{119, u"1 giờ"},
        StringEntry{120, u"6 giờ"},
        StringEntry{121, u"1 ngày"},
        StringEntry{122, u"Không thể cập nhật tần suất xoay vòng hình nền"},
        StringEntry{123, u"Không thể bật hoặc tắt xoay vòng hình nền"},
    };

    // The Chinese entries end 115 with a full-width colon and keep a space between an Arabic
    // numeral and the unit.
    static constexpr std::array chineseSimplified{
        StringEntry{104, u"1 分钟"},
        StringEntry{105, u"10 分钟"},
        StringEntry{106, u"开始/停止轮换"},
        StringEntry{108, u"退出"},
        StringEntry{109, u"有新内容"},
        StringEntry{110, u"有新版本客户端，请单击此处更新"},
        StringEntry{111, u"壁纸轮换已停用"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"壁纸更换间隔："},
        StringEntry{117, u"打开 Quillora"},
        StringEntry{118, u"30 分钟"},
        StringEntry{119, u"1 小时"},
        StringEntry{120, u"6 小时"},
        StringEntry{121, u"1 天"},
        StringEntry{122, u"无法更新壁纸轮换频率"},
        StringEntry{123, u"无法启用或停用壁纸轮换"},
    };

    // The Traditional Chinese entries use their own vocabulary (for example, "桌布" for wallpaper),
    // not a character-by-character conversion of chineseSimplified.
    static constexpr std::array chineseTraditional{
        StringEntry{104, u"1 分鐘"},
        StringEntry{105, u"10 分鐘"},
        StringEntry{106, u"開始/停止輪換"},
        StringEntry{108, u"結束"},
        StringEntry{109, u"有新內容"},
        StringEntry{110, u"有新版本用戶端，請按一下這裡更新"},
        StringEntry{111, u"桌布輪換已停用"},
        StringEntry{114, u"Quillora Assistant"},
        StringEntry{115, u"桌布更換間隔："},
        StringEntry{117, u"開啟 Quillora"},
        StringEntry{118, u"30 分鐘"},
        StringEntry{119, u"1 小時"},
        StringEntry{120, u"6 小時"},
        StringEntry{121, u"1 天"},
        StringEntry{122, u"無法更新桌布輪換頻率"},
        StringEntry{123, u"無法啟用或停用桌布輪換"},
    };
};

// languageTables takes the Translations type rather than an object, since the tables are static
// members. The result is built at compile time.
constexpr auto kTables = languageTables<Translations>();

// As a constexpr object, kResources is initialized before any code runs, so it can be used during
// other static initialization.
constexpr platform::StringResources kResources{kTables};

}  // namespace

// This returns a reference to that one static object, which lives for the whole program.
const platform::StringResources& assistantStrings() { return kResources; }

// The id is one of the table ids above, 104 to 123 with gaps; the lookup and the result type
// belong to loadResourceString.
std::string assistantString(int id) { return loadResourceString(kResources, id); }

}  // namespace quillora
