/*
 * Holds Quillora's user-visible texts as one table of id-and-text entries per translation, and
 * hands them out through browserStrings and browserString. The Translations struct provides the
 * arrays under the member names that languageTables reads, and languageTables pairs each array
 * with the locales it serves. kResources wraps that list, and browserString resolves an id against
 * it through loadResourceString. Everything is constexpr and built at compile time, so there is no
 * initialization order to keep and nothing changes at run time. The translations cover different
 * sets of ids: English has 101 to 109, while most others stop at 105.
 */
#include "resources/browser_strings.h"

#include <array>

#include "common/resource_string.h"
#include "resources/translations.h"

namespace quillora {
namespace {

using platform::StringEntry;

// kName fills both 101 and 103 in every table, so the program name is never translated and
// changing this one constant renames it in all languages.
constexpr std::u16string_view kName = u"Quillora";

// Every translation of the program's texts, by the names languageTables() reads.
struct Translations {
    // English is the only table with every id from 101 to 109, and translations.h maps it to "en"
    // with no region and to GB, AU, PH and SG. std::array deduces its element type and size from
    // the list, so adding an entry needs no size edit. Ids 104 and 105 are the text before and
    // after a folder name: 104 ends with a space and 105 starts with punctuation, so both must
    // keep those edges when edited.
    static constexpr std::array english{
        StringEntry{101, kName},
        StringEntry{102,
                    u"We are unable to run Quillora because another instance of Quillora is "
                    u"already running."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora is currently unable to access "},
        StringEntry{
            105,
            u", which is required in order to download art and set your wallpapers and "
            u"screensavers. Please modify your computer permission settings to allow Quillora "
            u"to access that folder."},
        StringEntry{
            106,
            u"Quillora can\u2019t connect to the internet. <br>Please check your connection "
            u"and restart the application."},
        StringEntry{107, u"Quillora can\u2019t connect to server. Please try again later."},
        StringEntry{108, u"Quillora encounters unknown error."},
        StringEntry{109, u"Please click here to report this issue."},
    };

    // Czech has only 101, 103, 104 and 105. With no 102 and no 106 to 109, browserString gets the
    // missing-id result described in the header for those ids.
    static constexpr std::array czech{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora momentálně nemá přístup ke složce "},
        StringEntry{
            105,
            u", která je nutná ke stahování umění a nastavení tapet a spořičů obrazovky. Upravte "
            u"prosím nastavení oprávnění počítače, aby Quillora měla k této složce přístup."},
    };

    // German ends 104 at "auf " and opens 105 with " zugreifen", so the folder name lands
    // mid-sentence. Splitting the message in two is what lets each language place the name where
    // its word order needs it.
    static constexpr std::array german{
        StringEntry{101, kName},
        StringEntry{102,
                    u"Quillora kann nicht gestartet werden, da bereits eine andere Instanz von "
                    u"Quillora ausgeführt wird."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora kann derzeit nicht auf "},
        StringEntry{
            105,
            u" zugreifen. Dieser Ordner wird benötigt, um Kunstwerke herunterzuladen und Ihre "
            u"Hintergrundbilder und Bildschirmschoner festzulegen. Bitte ändern Sie die "
            u"Berechtigungen "
            u"Ihres Computers, damit Quillora auf diesen Ordner zugreifen kann."},
    };

    // Greek covers the same ids as Czech: 101, 103, 104 and 105.
    static constexpr std::array greek{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Το Quillora δεν μπορεί προς το παρόν να αποκτήσει πρόσβαση στο "},
        StringEntry{
            105,
            u", το οποίο απαιτείται για τη λήψη έργων τέχνης και τον ορισμό των ταπετσαριών "
            u"και των προφυλάξεων οθόνης σας. Τροποποιήστε τις ρυθμίσεις δικαιωμάτων του "
            u"υπολογιστή σας ώστε το Quillora να έχει πρόσβαση σε αυτόν τον φάκελο."},
    };

    // This constant is shared by name but appears only in spanishAmerica, because spanishSpain has
    // no 102 entry.
    static constexpr std::u16string_view kSpanishAlreadyRunning =
        u"No podemos ejecutar Quillora porque ya se está ejecutando otra instancia de Quillora.";
    // Both Spanish tables use this as their 104. Their 105 texts differ only in "equipo" versus
    // "computadora".
    static constexpr std::u16string_view kSpanishFolderBefore =
        u"Quillora no puede acceder en este momento a ";

    // translations.h maps this table to es-ES only.
    static constexpr std::array spanishSpain{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, kSpanishFolderBefore},
        StringEntry{
            105,
            u", que es necesario para descargar arte y configurar tus fondos de pantalla y "
            u"protectores de pantalla. Modifica la configuración de permisos de tu equipo para "
            u"que Quillora pueda acceder a esa carpeta."},
    };

    // This table serves es-MX and es-AR. It is one of the tables that include 102, unlike the
    // Spain table.
    static constexpr std::array spanishAmerica{
        StringEntry{101, kName},
        StringEntry{102, kSpanishAlreadyRunning},
        StringEntry{103, kName},
        StringEntry{104, kSpanishFolderBefore},
        StringEntry{
            105,
            u", que es necesario para descargar arte y configurar tus fondos de pantalla y "
            u"protectores de pantalla. Modifica la configuración de permisos de tu computadora "
            u"para que Quillora pueda acceder a esa carpeta."},
    };

    static constexpr std::array french{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora ne parvient pas actuellement à accéder à "},
        StringEntry{
            105,
            u", qui est nécessaire pour télécharger des œuvres et définir vos fonds "
            u"d\u2019écran et économiseurs d\u2019écran. Veuillez modifier les autorisations "
            u"de votre ordinateur pour permettre à Quillora d\u2019accéder à ce dossier."},
    };

    // Hungarian ends 104 with a colon and begins 105 with a period, so the folder name stands
    // alone between them and its grammatical case does not affect the sentence.
    static constexpr std::array hungarian{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"A Quillora jelenleg nem fér hozzá a következőhöz: "},
        StringEntry{105,
                    u". Erre a mappára a műalkotások letöltéséhez, valamint a háttérképek és "
                    u"képernyővédők beállításához van szükség. Módosítsa a számítógép jogosultsági "
                    u"beállításait, hogy a Quillora hozzáférhessen ehhez a mappához."},
    };

    static constexpr std::array italian{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora al momento non riesce ad accedere a "},
        StringEntry{105,
                    u", necessaria per scaricare le opere d\u2019arte e impostare sfondi e "
                    u"salvaschermo. Modifica le impostazioni di autorizzazione del computer per "
                    u"consentire a Quillora di accedere a quella cartella."},
    };

    // Japanese 104 ends with a colon and a space, and 105 starts with a full-width period with no
    // leading space. This table adds 102 but stops at 105.
    static constexpr std::array japanese{
        StringEntry{101, kName},
        StringEntry{102,
                    u"Quillora の別のインスタンスが既に実行中のため、Quillora を起動できません。"},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora は現在、次のフォルダーにアクセスできません: "},
        StringEntry{
            105,
            u"。このフォルダーは、アートのダウンロードと壁紙およびスクリーンセーバーの設定に必"
            u"要です。Quillora "
            u"がこのフォルダーにアクセスできるように、コンピューターのアクセス許可設定を変更し"
            u"てください。"},
    };

    // Korean is the first table after English to include 106 to 109. Its 106 keeps the <br> tag
    // between the two sentences, as English does.
    static constexpr std::array korean{
        StringEntry{101, kName},
        StringEntry{102,
                    u"다른 Quillora 인스턴스가 이미 실행 중이므로 Quillora를 실행할 수 없습니다."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora가 현재 다음 폴더에 액세스할 수 없습니다: "},
        StringEntry{
            105,
            u". 이 폴더는 아트를 다운로드하고 배경 화면과 화면 보호기를 설정하는 데 필요합니다. "
            u"Quillora가 이 폴더에 액세스할 수 있도록 컴퓨터 권한 설정을 변경하세요."},
        StringEntry{
            106,
            u"Quillora가 인터넷에 연결할 수 없습니다. <br>연결을 확인한 후 애플리케이션을 다시 "
            u"시작하세요."},
        StringEntry{107, u"Quillora가 서버에 연결할 수 없습니다. 나중에 다시 시도하세요."},
        StringEntry{108, u"Quillora에 알 수 없는 오류가 발생했습니다."},
        StringEntry{109, u"이 문제를 신고하려면 여기를 클릭하세요."},
    };

    // Polish covers the same ids as Czech: 101, 103, 104 and 105.
    static constexpr std::array polish{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora nie ma obecnie dostępu do folderu "},
        StringEntry{105,
                    u", który jest wymagany do pobierania grafik oraz ustawiania tapet i "
                    u"wygaszaczy ekranu. "
                    u"Zmień ustawienia uprawnień komputera, aby umożliwić Quillora dostęp do tego "
                    u"folderu."},
    };

    // translations.h maps this table to pt-BR only, so no other Portuguese region appears in the
    // list.
    static constexpr std::array portugueseBrazil{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"No momento, o Quillora não consegue acessar "},
        StringEntry{
            105,
            u", que é necessário para baixar arte e definir seus papéis de parede e protetores "
            u"de tela. Altere as configurações de permissão do computador para permitir que o "
            u"Quillora acesse essa pasta."},
    };

    // Romanian includes 102 and stops at 105.
    static constexpr std::array romanian{
        StringEntry{101, kName},
        StringEntry{102,
                    u"Quillora nu poate fi pornit deoarece o altă instanță Quillora rulează deja."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora nu poate accesa în acest moment "},
        StringEntry{
            105,
            u", necesar pentru a descărca artă și a seta imaginile de fundal și economizoarele "
            u"de ecran. Modificați setările de permisiuni ale computerului pentru a permite "
            u"Quillora să acceseze acel folder."},
    };

    // Russian has every id from 101 to 109, and its 106 keeps the <br> in the same place as
    // English.
    static constexpr std::array russian{
        StringEntry{101, kName},
        StringEntry{
            102, u"Не удается запустить Quillora, так как уже запущен другой экземпляр Quillora."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora сейчас не может получить доступ к папке "},
        StringEntry{
            105,
            u", которая необходима для загрузки изображений и установки обоев и заставок. Измените "
            u"настройки разрешений компьютера, чтобы Quillora мог получить доступ к этой папке."},
        StringEntry{106,
                    u"Quillora не удается подключиться к Интернету. <br>Проверьте подключение и "
                    u"перезапустите приложение."},
        StringEntry{107, u"Quillora не удается подключиться к серверу. Повторите попытку позже."},
        StringEntry{108, u"В Quillora произошла неизвестная ошибка."},
        StringEntry{109, u"Нажмите здесь, чтобы сообщить об этой проблеме."},
    };

    // Thai 105 begins with a space instead of a comma, because the sentence continues straight
    // after the folder name.
    static constexpr std::array thai{
        StringEntry{101, kName},
        StringEntry{102, u"ไม่สามารถเรียกใช้ Quillora ได้ เนื่องจากมี Quillora อีกอินสแตนซ์หนึ่งกำลังทำงานอยู่"},
        StringEntry{103, kName},
        StringEntry{104, u"ขณะนี้ Quillora ไม่สามารถเข้าถึง "},
        StringEntry{105,
                    u" ซึ่งจำเป็นสำหรับการดาวน์โหลดงานศิลปะและการตั้งค่าภาพพื้นหลังและโปรแกรมรักษาหน้าจอของคุณ "
                    u"โปรดแก้ไขการตั้งค่าสิทธิ์ของคอมพิวเตอร์เพื่อให้ Quillora เข้าถึงโฟลเดอร์นั้นได้"},
    };

    // Turkish has all ids from 101 to 109. Its 104 ends with a colon and 105 begins with a period,
    // the same pattern as Hungarian.
    static constexpr std::array turkish{
        StringEntry{101, kName},
        StringEntry{102,
                    u"Başka bir Quillora örneği zaten çalıştığı için Quillora çalıştırılamıyor."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora şu anda şu klasöre erişemiyor: "},
        StringEntry{
            105,
            u". Bu klasör, sanat eserlerini indirmek ve duvar kâğıtlarınızı ve ekran "
            u"koruyucularınızı ayarlamak için gereklidir. Lütfen Quillora\u2019nın bu klasöre "
            u"erişebilmesi için bilgisayarınızın izin ayarlarını değiştirin."},
        StringEntry{
            106,
            u"Quillora internete bağlanamıyor. <br>Lütfen bağlantınızı kontrol edip uygulamayı "
            u"yeniden başlatın."},
        StringEntry{107, u"Quillora sunucuya bağlanamıyor. Lütfen daha sonra yeniden deneyin."},
        StringEntry{108, u"Quillora bilinmeyen bir hatayla karşılaştı."},
        StringEntry{109, u"Bu sorunu bildirmek için lütfen buraya tıklayın."},
    };

    // Indonesian includes 102 and stops at 105.
    static constexpr std::array indonesian{
        StringEntry{101, kName},
        StringEntry{
            102, u"Quillora tidak dapat dijalankan karena instans Quillora lain sudah berjalan."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora saat ini tidak dapat mengakses "},
        StringEntry{105,
                    u", yang diperlukan untuk mengunduh karya seni serta mengatur wallpaper dan "
                    u"screensaver "
                    u"Anda. Ubah pengaturan izin komputer Anda agar Quillora dapat mengakses "
                    u"folder tersebut."},
    };

    // Malay puts the time phrase after the name: 104 stops at "mengakses " and 105 opens with "
    // pada masa ini".
    static constexpr std::array malay{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora tidak dapat mengakses "},
        StringEntry{
            105,
            u" pada masa ini, yang diperlukan untuk memuat turun karya seni dan menetapkan "
            u"kertas dinding serta penyelamat skrin anda. Sila ubah tetapan kebenaran komputer "
            u"anda untuk membenarkan Quillora mengakses folder tersebut."},
    };

    // Vietnamese has all ids from 101 to 109.
    static constexpr std::array vietnamese{
        StringEntry{101, kName},
        StringEntry{102, u"Không thể chạy Quillora vì một phiên bản Quillora khác đang chạy."},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora hiện không thể truy cập "},
        StringEntry{
            105,
            u", thư mục cần thiết để tải xuống tác phẩm nghệ thuật và đặt hình nền cũng như "
            u"trình bảo vệ màn hình của bạn. Vui lòng thay đổi cài đặt quyền trên máy tính để "
            u"cho phép Quillora truy cập thư mục đó."},
        StringEntry{
            106,
            u"Quillora không thể kết nối Internet. <br>Vui lòng kiểm tra kết nối và khởi động "
            u"lại ứng dụng."},
        StringEntry{107, u"Quillora không thể kết nối với máy chủ. Vui lòng thử lại sau."},
        StringEntry{108, u"Quillora gặp lỗi không xác định."},
        StringEntry{109, u"Vui lòng nhấp vào đây để báo cáo sự cố này."},
    };

    // This table serves zh-CN. It has no 102, while 106 to 109 are present, and 105 opens with a
    // full-width comma.
    static constexpr std::array chineseSimplified{
        StringEntry{101, kName},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora 当前无法访问 "},
        StringEntry{
            105,
            u"，下载艺术作品以及设置壁纸和屏幕保护程序需要此文件夹。请修改计算机的权限设置，允"
            u"许 Quillora 访问该文件夹。"},
        StringEntry{106, u"Quillora 无法连接到互联网。<br>请检查网络连接并重新启动应用程序。"},
        StringEntry{107, u"Quillora 无法连接到服务器。请稍后再试。"},
        StringEntry{108, u"Quillora 遇到未知错误。"},
        StringEntry{109, u"请单击此处报告此问题。"},
    };

    // This table serves zh-TW and has all ids from 101 to 109.
    static constexpr std::array chineseTraditional{
        StringEntry{101, kName},
        StringEntry{102, u"另一個 Quillora 執行個體已在執行中，因此無法執行 Quillora。"},
        StringEntry{103, kName},
        StringEntry{104, u"Quillora 目前無法存取 "},
        StringEntry{
            105,
            u"，下載藝術作品以及設定桌布和螢幕保護程式需要此資料夾。請修改電腦的權限設定，允許 "
            u"Quillora 存取該資料夾。"},
        StringEntry{106, u"Quillora 無法連線到網際網路。<br>請檢查網路連線並重新啟動應用程式。"},
        StringEntry{107, u"Quillora 無法連線到伺服器。請稍後再試。"},
        StringEntry{108, u"Quillora 發生未知的錯誤。"},
        StringEntry{109, u"請按一下這裡回報此問題。"},
    };
};

// This list of 27 locale-to-table pairs is built at compile time. It refers to each Translations
// member by name, so a missing or misspelled array is a compile error here and not a runtime gap.
// The arrays are static constexpr members with static storage duration, so they outlive this list.
constexpr auto kTables = languageTables<Translations>();

// As a constexpr object at namespace scope, kResources is constant-initialized before any dynamic
// initialization runs. Code that runs during other static initialization can therefore already use
// it.
constexpr platform::StringResources kResources{kTables};

}  // namespace

// This returns a reference to the single compile-time object, which stays valid for the whole
// program.
const platform::StringResources& browserStrings() { return kResources; }

// The id is passed unchecked to loadResourceString together with kResources, and the string it
// builds is returned by value.
std::string browserString(int id) { return loadResourceString(kResources, id); }

}  // namespace quillora
