#!/usr/bin/env python3
"""Writes resources/Modelo.docx, the default contract template.

The template is plain WordprocessingML written by hand, so that every
placeholder sits in one run and the file stays small and reproducible
(fixed timestamps, fixed entry order). Run it again after editing the text:

    tools/make-modelo/make-modelo.py [output.docx]
"""
import os
import sys
import zipfile
from xml.sax.saxutils import escape

W_NS = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R_NS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

# Beneficiary lines are three padded columns: name 40, relationship 26, birth 16.
COLUMNS = (("NOME", 40), ("PARENTESCO", 26), ("NASCIMENTO", 16))


def run(text, bold=False, italic=False):
    props = ""
    if bold or italic:
        props = "<w:rPr>" + ("<w:b/>" if bold else "") + ("<w:i/>" if italic else "") + "</w:rPr>"
    return '<w:r>%s<w:t xml:space="preserve">%s</w:t></w:r>' % (props, escape(text))


def para(*runs, style=None, align=None, keep_next=False):
    props = ""
    if style:
        props += '<w:pStyle w:val="%s"/>' % style
    if keep_next:
        props += "<w:keepNext/>"
    if align:
        props += '<w:jc w:val="%s"/>' % align
    if props:
        props = "<w:pPr>" + props + "</w:pPr>"
    body = "".join(r if r.startswith("<w:r") else run(r) for r in runs)
    return "<w:p>%s%s</w:p>" % (props, body)


def clause(number, title, *paragraphs):
    out = [para("CLÁUSULA %s – %s" % (number, title), style="Clausula")]
    out += [para(p, style="Corpo") for p in paragraphs]
    return "".join(out)


def cell(content, width, bold=False):
    return ('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>'
            % (width, para(run(content, bold=bold), style="Tabela")))


def qualification_table(rows):
    borders = "".join('<w:%s w:val="single" w:sz="4" w:space="0" w:color="808080"/>' % side
                      for side in ("top", "left", "bottom", "right", "insideH", "insideV"))
    out = ['<w:tbl><w:tblPr><w:tblW w:w="9638" w:type="dxa"/><w:tblBorders>%s</w:tblBorders>'
           '<w:tblLayout w:type="fixed"/><w:tblCellMar><w:left w:w="85" w:type="dxa"/>'
           '<w:right w:w="85" w:type="dxa"/></w:tblCellMar></w:tblPr>'
           '<w:tblGrid><w:gridCol w:w="2835"/><w:gridCol w:w="6803"/></w:tblGrid>' % borders]
    for label, value in rows:
        out.append("<w:tr>%s%s</w:tr>" % (cell(label, 2835, bold=True), cell(value, 6803)))
    out.append("</w:tbl>")
    return "".join(out)


def document_xml():
    header = "".join(title.ljust(width) for title, width in COLUMNS).rstrip()
    body = [
        para("CONTRATO DE ADESÃO AO PLANO DE BENEFÍCIOS", style="Titulo"),
        para("Contrato nº <NRCONTRATO>", style="Subtitulo"),
        para("Pelo presente instrumento particular, de um lado a operadora do plano de benefícios, "
             "doravante denominada CONTRATADA, e de outro lado a pessoa qualificada abaixo, doravante "
             "denominada CONTRATANTE, têm entre si justo e contratado o que segue, de acordo com as "
             "cláusulas e condições seguintes.", style="Corpo"),
        para("QUALIFICAÇÃO DO CONTRATANTE", style="Clausula"),
        qualification_table([
            ("Nome", "<NOME>"),
            ("Endereço", "<ENDERECO>"),
            ("Bairro", "<BAIRRO>"),
            ("Cidade / UF", "<CIDADE> / <UF>"),
            ("Telefone", "<FONE>"),
            ("RG", "<RG>"),
            ("CPF", "<CPF>"),
            ("Naturalidade", "<NATURAL>"),
            ("Data de nascimento", "<DATANAS>"),
            ("Estado civil", "<ESTADOCIVIL>"),
            ("Profissão", "<PROFISSAO>"),
        ]),
        clause("PRIMEIRA", "DO OBJETO",
               "O presente contrato tem por objeto a adesão do CONTRATANTE e de seus beneficiários ao "
               "plano de benefícios da CONTRATADA, que assegura atendimento na rede de profissionais e "
               "estabelecimentos conveniados, por especialidade ou ramo de atividade, com preço de "
               "consulta diferenciado para associados, conforme a tabela vigente da rede conveniada."),
        clause("SEGUNDA", "DOS BENEFICIÁRIOS",
               "São beneficiários deste contrato, além do CONTRATANTE, as pessoas relacionadas a seguir, "
               "que gozarão dos mesmos direitos enquanto o contrato estiver em vigor:"),
        para(run(header, bold=True), style="Beneficiarios"),
        para("<LINHA1>", style="Beneficiarios"),
        clause("TERCEIRA", "DAS MENSALIDADES",
               "O CONTRATANTE pagará à CONTRATADA mensalidades sucessivas, com vencimento mensal, cujo "
               "valor corresponde ao percentual contratado aplicado sobre o salário de referência em "
               "vigor no mês de cada vencimento.",
               "O atraso no pagamento por mais de 30 (trinta) dias suspende o direito ao preço de "
               "associado na rede conveniada até a quitação das mensalidades em aberto."),
        clause("QUARTA", "DA CARÊNCIA",
               "Os benefícios poderão ser utilizados a partir do primeiro dia útil seguinte ao pagamento "
               "da primeira mensalidade, sem qualquer outro prazo de carência."),
        clause("QUINTA", "DA VIGÊNCIA",
               "Este contrato vigora por 12 (doze) meses a contar da data de sua assinatura, renovando-se "
               "automaticamente por iguais períodos se nenhuma das partes se manifestar em contrário com "
               "antecedência mínima de 30 (trinta) dias."),
        clause("SEXTA", "DA RESCISÃO",
               "O contrato poderá ser rescindido por qualquer das partes mediante comunicação por escrito, "
               "ficando o CONTRATANTE obrigado ao pagamento das mensalidades vencidas até a data da "
               "rescisão."),
        clause("SÉTIMA", "DO FORO",
               "Fica eleito o foro da comarca da sede da CONTRATADA para dirimir quaisquer questões "
               "oriundas deste contrato, com renúncia a qualquer outro, por mais privilegiado que seja."),
        para("E, por estarem assim justas e contratadas, as partes assinam o presente instrumento em "
             "duas vias de igual teor e forma.", style="Corpo"),
        para("______________________, ____ de ______________________ de ________.", style="Data"),
        para("_________________________________________", style="LinhaAssinatura", keep_next=True),
        para(run("CONTRATANTE: ", bold=True), run("<NOME>"), style="Assinatura"),
        para("_________________________________________", style="LinhaAssinatura", keep_next=True),
        para(run("CONTRATADA", bold=True), style="Assinatura"),
    ]
    sect = ('<w:sectPr><w:footerReference w:type="default" r:id="rId4"/>'
            '<w:pgSz w:w="11906" w:h="16838"/>'
            '<w:pgMar w:top="1134" w:right="1134" w:bottom="1134" w:left="1134" w:header="567" '
            'w:footer="567" w:gutter="0"/></w:sectPr>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s%s</w:body></w:document>'
            % (W_NS, R_NS, "".join(body), sect))


def style(style_id, name, ppr="", rpr="", kind="paragraph", based_on="Normal"):
    based = '<w:basedOn w:val="%s"/>' % based_on if based_on else ""
    return ('<w:style w:type="%s" w:styleId="%s"><w:name w:val="%s"/>%s<w:qFormat/>'
            '<w:pPr>%s</w:pPr><w:rPr>%s</w:rPr></w:style>' % (kind, style_id, name, based, ppr, rpr))


def fonts(name):
    return '<w:rFonts w:ascii="{0}" w:hAnsi="{0}" w:cs="{0}" w:eastAsia="{0}"/>'.format(name)


def styles_xml():
    defaults = ('<w:docDefaults><w:rPrDefault><w:rPr>%s<w:sz w:val="22"/><w:szCs w:val="22"/>'
                '<w:lang w:val="pt-BR" w:eastAsia="pt-BR" w:bidi="ar-SA"/></w:rPr></w:rPrDefault>'
                '<w:pPrDefault><w:pPr><w:spacing w:after="0" w:line="240" w:lineRule="auto"/></w:pPr>'
                '</w:pPrDefault></w:docDefaults>' % fonts("Liberation Serif"))
    all_styles = [
        style("Normal", "Normal", based_on=None),
        style("Titulo", "Título do contrato", '<w:keepNext/><w:spacing w:after="60"/><w:jc w:val="center"/>',
              fonts("Liberation Sans") + '<w:b/><w:sz w:val="30"/><w:szCs w:val="30"/>'),
        style("Subtitulo", "Número do contrato", '<w:keepNext/><w:spacing w:after="360"/><w:jc w:val="center"/>',
              fonts("Liberation Sans") + '<w:sz w:val="24"/><w:szCs w:val="24"/>'),
        style("Clausula", "Cláusula", '<w:keepNext/><w:spacing w:before="240" w:after="120"/>',
              fonts("Liberation Sans") + '<w:b/><w:sz w:val="22"/><w:szCs w:val="22"/>'),
        style("Corpo", "Corpo do contrato", '<w:spacing w:after="120" w:line="276" w:lineRule="auto"/>'
              '<w:jc w:val="both"/>'),
        style("Tabela", "Texto de tabela", '<w:spacing w:before="40" w:after="40"/>'),
        # Fixed pitch so that the padded beneficiary columns line up; 9 pt
        # keeps the 82 characters of a line inside the 17 cm text width.
        style("Beneficiarios", "Beneficiários", '<w:spacing w:after="0"/><w:ind w:left="0"/>',
              fonts("Liberation Mono") + '<w:sz w:val="18"/><w:szCs w:val="18"/>'),
        style("Data", "Data", '<w:spacing w:before="360" w:after="720"/><w:jc w:val="right"/>'),
        style("LinhaAssinatura", "Linha de assinatura", '<w:spacing w:before="720" w:after="0"/><w:jc w:val="center"/>'),
        style("Assinatura", "Assinatura", '<w:spacing w:before="0" w:after="0"/><w:jc w:val="center"/>'),
        style("Rodape", "Rodapé", '<w:jc w:val="center"/>', '<w:sz w:val="16"/><w:szCs w:val="16"/>'),
    ]
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:styles xmlns:w="%s">%s%s</w:styles>' % (W_NS, defaults, "".join(all_styles)))


def font_table_xml():
    # The alternative names let Word on Windows pick metric-compatible fonts.
    entries = [("Liberation Serif", "Times New Roman", "roman", "variable"),
               ("Liberation Sans", "Arial", "swiss", "variable"),
               ("Liberation Mono", "Courier New", "modern", "fixed")]
    body = "".join('<w:font w:name="%s"><w:altName w:val="%s"/><w:charset w:val="00"/>'
                   '<w:family w:val="%s"/><w:pitch w:val="%s"/></w:font>' % e for e in entries)
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:fonts xmlns:w="%s">%s</w:fonts>' % (W_NS, body))


def footer_xml():
    field = ('<w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText xml:space="preserve"> PAGE </w:instrText>'
             '</w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>1</w:t></w:r>'
             '<w:r><w:fldChar w:fldCharType="end"/></w:r>')
    return ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:ftr xmlns:w="%s" xmlns:r="%s"><w:p><w:pPr><w:pStyle w:val="Rodape"/></w:pPr>'
            '%s%s</w:p></w:ftr>' % (W_NS, R_NS, run("Contrato de adesão ao plano de benefícios – página "), field))


SETTINGS = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<w:settings xmlns:w="%s"><w:defaultTabStop w:val="708"/><w:characterSpacingControl w:val="doNotCompress"/>'
            '<w:compat><w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" '
            'w:val="15"/></w:compat></w:settings>' % W_NS)

CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '<Override PartName="/word/styles.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>'
    '<Override PartName="/word/settings.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>'
    '<Override PartName="/word/fontTable.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.fontTable+xml"/>'
    '<Override PartName="/word/footer1.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml"/>'
    '<Override PartName="/docProps/core.xml" '
    'ContentType="application/vnd.openxmlformats-package.core-properties+xml"/>'
    '<Override PartName="/docProps/app.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.extended-properties+xml"/>'
    '</Types>')

PACKAGE_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    'officeDocument" Target="word/document.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
    'core-properties" Target="docProps/core.xml"/>'
    '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/'
    'extended-properties" Target="docProps/app.xml"/>'
    '</Relationships>')

DOCUMENT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" '
    'Target="styles.xml"/>'
    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" '
    'Target="settings.xml"/>'
    '<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/fontTable" '
    'Target="fontTable.xml"/>'
    '<Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer" '
    'Target="footer1.xml"/>'
    '</Relationships>')

CORE = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<cp:coreProperties xmlns:cp="http://schemas.openxmlformats.org/package/2006/metadata/core-properties" '
    'xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:dcterms="http://purl.org/dc/terms/" '
    'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">'
    '<dc:title>Contrato de adesão ao plano de benefícios</dc:title><dc:language>pt-BR</dc:language>'
    '<dcterms:created xsi:type="dcterms:W3CDTF">2024-01-01T00:00:00Z</dcterms:created>'
    '</cp:coreProperties>')

APP = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    '<Properties xmlns="http://schemas.openxmlformats.org/officeDocument/2006/extended-properties">'
    '<Application>Velmora</Application></Properties>')


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "resources", "Modelo.docx")
    parts = [
        ("[Content_Types].xml", CONTENT_TYPES),
        ("_rels/.rels", PACKAGE_RELS),
        ("docProps/core.xml", CORE),
        ("docProps/app.xml", APP),
        ("word/_rels/document.xml.rels", DOCUMENT_RELS),
        ("word/document.xml", document_xml()),
        ("word/styles.xml", styles_xml()),
        ("word/settings.xml", SETTINGS),
        ("word/fontTable.xml", font_table_xml()),
        ("word/footer1.xml", footer_xml()),
    ]
    with zipfile.ZipFile(out, "w") as z:
        for name, text in parts:
            info = zipfile.ZipInfo(name, date_time=(2024, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, text.encode("utf-8"))
    print(os.path.normpath(out))


if __name__ == "__main__":
    main()
